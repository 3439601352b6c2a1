# tamberlo_protoc(OUT_SOURCES OUT_DIR IMPORTS dir... PROTOS file...)
# Compiles each schema with protoc into OUT_DIR at build time and sets
# OUT_SOURCES to the generated .pb.cc files. The import folders decide the
# name a schema registers under, so a schema given with its own folder as an
# import registers under its bare file name.
function(tamberlo_protoc out_sources out_dir)
  cmake_parse_arguments(ARG "" "" "IMPORTS;PROTOS" ${ARGN})
  file(MAKE_DIRECTORY ${out_dir})
  set(imports)
  foreach(dir ${ARG_IMPORTS})
    list(APPEND imports -I ${dir})
  endforeach()
  set(sources)
  foreach(proto ${ARG_PROTOS})
    get_filename_component(base ${proto} NAME_WE)
    add_custom_command(
      OUTPUT ${out_dir}/${base}.pb.cc ${out_dir}/${base}.pb.h
      COMMAND protobuf::protoc ${imports} --cpp_out=${out_dir} ${proto}
      DEPENDS ${ARG_PROTOS} protobuf::protoc
      COMMENT "Generating code for ${base}.proto"
      VERBATIM)
    list(APPEND sources ${out_dir}/${base}.pb.cc)
  endforeach()
  set(${out_sources} ${sources} PARENT_SCOPE)
endfunction()
