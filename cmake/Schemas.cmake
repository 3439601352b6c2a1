# The wire schemas are compiled at build time into the build tree. protoc runs
# with the schema folders as import paths so that each file registers under its
# bare name ("RpcHeader.proto", "Data.proto", "Messages.proto",
# "Services.proto"). One static library, backup_schemas, holds all the
# generated code and is linked once into each program.
set(TAMBERLO_SCHEMA_DIRS
  ${PROJECT_SOURCE_DIR}/CommunicationObsolete
  ${PROJECT_SOURCE_DIR}/OpenBackupApi)
set(TAMBERLO_SCHEMAS
  ${PROJECT_SOURCE_DIR}/CommunicationObsolete/RpcHeader.proto
  ${PROJECT_SOURCE_DIR}/OpenBackupApi/Data.proto
  ${PROJECT_SOURCE_DIR}/OpenBackupApi/Messages.proto
  ${PROJECT_SOURCE_DIR}/OpenBackupApi/Services.proto)
set(TAMBERLO_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)

set(present_schemas)
foreach(schema ${TAMBERLO_SCHEMAS})
  if(EXISTS ${schema})
    list(APPEND present_schemas ${schema})
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/Protoc.cmake)
tamberlo_protoc(generated_sources ${TAMBERLO_GENERATED_DIR}
  IMPORTS ${TAMBERLO_SCHEMA_DIRS} PROTOS ${present_schemas})

if(generated_sources)
  add_library(backup_schemas STATIC ${generated_sources})
  set(scope PUBLIC)
else()
  add_library(backup_schemas INTERFACE)
  set(scope INTERFACE)
endif()
target_include_directories(backup_schemas SYSTEM ${scope} ${TAMBERLO_GENERATED_DIR})
target_link_libraries(backup_schemas ${scope} protobuf::libprotobuf)
