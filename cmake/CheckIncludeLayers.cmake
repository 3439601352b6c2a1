# Checks that the libraries' layers include one way only:
#
#   foundation < config < CommunicationObsolete < OpenBackupApi < seedload < wizard < launcher
#
# OpenBackupApi takes in OpenBackupApi/model. Inside that layer the remote
# call (target OpenBackupApiCall) lies below the object model and the client
# above both; their targets' links keep that order (the model's target does
# not link the client's). The source files of a layer folder (not its
# tests/ folders) may include headers of their own layer and of the layers
# below it: an #include of a higher layer's folder, of testsupport/, or of the
# generated header of a higher layer's schema ("Data.pb.h" belongs to
# OpenBackupApi, "RpcHeader.pb.h" to CommunicationObsolete) fails the check.
# testsupport, tests, benchmarks and fuzz targets may include anything, and a
# layer folder that does not exist (yet) is passed over. The layers below the
# wizard hold no widget toolkit: a Qt header (<QString>, <QtCore/...>,
# "qglobal.h") in seedload/ fails the check too.
#
# Run by CTest (test "include_layers"), or by hand:
#   cmake -DTAMBERLO_SOURCE_DIR=<source folder> -P cmake/CheckIncludeLayers.cmake
# Prints every upward include as "file:line: <layer> includes <header> of
# <layer>" and fails when there is one.

cmake_minimum_required(VERSION 3.25)

if(NOT TAMBERLO_SOURCE_DIR)
  get_filename_component(TAMBERLO_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
endif()

# Lowest first; a folder's rank is its position. A layer's subfolders
# (OpenBackupApi/model) belong to it.
set(layers foundation config CommunicationObsolete OpenBackupApi seedload wizard launcher)
# Layers that must include no Qt header.
set(qt_free seedload)
# Above every layer: no library may include it.
set(above_all testsupport)

function(layer_rank layer out)
  list(FIND layers ${layer} rank)
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

# The layer of each generated schema header: a .proto of a layer folder.
set(schema_headers)
foreach(layer ${layers})
  if(IS_DIRECTORY ${TAMBERLO_SOURCE_DIR}/${layer})
    file(GLOB protos ${TAMBERLO_SOURCE_DIR}/${layer}/*.proto)
    foreach(proto ${protos})
      get_filename_component(base ${proto} NAME_WE)
      set(schema_layer_${base}.pb.h ${layer})
      list(APPEND schema_headers ${base}.pb.h)
    endforeach()
  endif()
endforeach()

set(violations 0)
set(checked 0)
foreach(own_layer ${layers})
  set(folder ${TAMBERLO_SOURCE_DIR}/${own_layer})
  if(NOT IS_DIRECTORY ${folder})
    continue()
  endif()
  layer_rank(${own_layer} own_rank)

  file(GLOB_RECURSE sources ${folder}/*.h ${folder}/*.hpp ${folder}/*.cpp ${folder}/*.cc)
  foreach(source ${sources})
    file(RELATIVE_PATH shown ${TAMBERLO_SOURCE_DIR} ${source})
    # Tests may use anything.
    if(shown MATCHES "(^|/)tests/")
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    # One list element per line: the characters that CMake lists treat
    # specially are taken out first (no include line needs them).
    file(READ ${source} text)
    string(REGEX REPLACE "[][;\\]" "_" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
        continue()
      endif()
      set(header ${CMAKE_MATCH_1})
      if(own_layer IN_LIST qt_free AND header MATCHES "^(Q[A-Za-z]+|Qt[A-Za-z]*/.*|q[a-z]+\\.h)$")
        message("${shown}:${number}: ${own_layer} includes ${header} of Qt")
        math(EXPR violations "${violations} + 1")
        continue()
      endif()
      set(target_layer "")
      if(header MATCHES "^([^/]+)/")
        set(first ${CMAKE_MATCH_1})
        if(first IN_LIST layers OR first IN_LIST above_all)
          set(target_layer ${first})
        endif()
      elseif(header IN_LIST schema_headers)
        set(target_layer ${schema_layer_${header}})
      endif()
      if(NOT target_layer)
        continue()
      endif()
      if(target_layer IN_LIST above_all)
        set(target_rank 1000)
      else()
        layer_rank(${target_layer} target_rank)
      endif()
      if(target_rank GREATER own_rank)
        message("${shown}:${number}: ${own_layer} includes ${header} of ${target_layer}")
        math(EXPR violations "${violations} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations GREATER 0)
  string(REPLACE ";" " < " order "${layers}")
  message(FATAL_ERROR "${violations} upward include(s): a layer may include only its own layer and the layers "
                      "below it (${order}), and ${qt_free} no Qt header. Where a lower layer must reach up, "
                      "declare an interface or hook in its own header and let the upper layer hand in the "
                      "implementation.")
endif()
message("include layers: ${checked} files checked, every include points down")
