# What `cmake --install` puts under the prefix: the command in bin/, the
# module in lib/tessarune/ (where the command looks for it from bin/: see
# emulator/app/module_path.cpp), the documents in share/doc/tessarune/ and the
# man page, made by help2man from `tessarune --help` and `--version`. The
# page of `serve` is built into the command; the font is the system's.
set(TESSARUNE_MODULE_DIR lib/tessarune)
set(TESSARUNE_DOC_DIR share/doc/tessarune)
set(TESSARUNE_MAN_DIR share/man/man1)

install(TARGETS tessarune RUNTIME DESTINATION bin)
# A loadable module is read, not run: no execute bits, as for any library.
install(TARGETS tessarune_module LIBRARY DESTINATION ${TESSARUNE_MODULE_DIR}
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES
  DESTINATION ${TESSARUNE_DOC_DIR})

find_program(TESSARUNE_HELP2MAN help2man)
find_program(TESSARUNE_GZIP gzip)
if(TESSARUNE_HELP2MAN AND TESSARUNE_GZIP)
  set(TESSARUNE_MAN_PAGE ${CMAKE_BINARY_DIR}/man/tessarune.1)
  # gzip -n: no name or time stamp in the header, so the same page gives the
  # same bytes.
  add_custom_command(OUTPUT ${TESSARUNE_MAN_PAGE}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${TESSARUNE_HELP2MAN} --no-info --section=1
            --name=${CMAKE_PROJECT_DESCRIPTION}
            --include=${CMAKE_CURRENT_LIST_DIR}/tessarune.h2m
            --output=${TESSARUNE_MAN_PAGE} $<TARGET_FILE:tessarune>
    COMMAND ${TESSARUNE_GZIP} -n -9 -f ${TESSARUNE_MAN_PAGE}
    DEPENDS tessarune ${CMAKE_CURRENT_LIST_DIR}/tessarune.h2m
    COMMENT "Making the man page of tessarune with help2man"
    VERBATIM)
  add_custom_target(tessarune_man ALL DEPENDS ${TESSARUNE_MAN_PAGE}.gz)
  install(FILES ${TESSARUNE_MAN_PAGE}.gz DESTINATION ${TESSARUNE_MAN_DIR})
else()
  message(STATUS "help2man or gzip not found: no man page is made or installed (scripts/setup installs help2man)")
endif()
