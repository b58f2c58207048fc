# d88_program(NAME SOURCE DESCRIPTION LIBRARY...): a program for users, on
# the libraries named and the shared entry point: linked statically (where
# D88_STATIC), on Windows with a version resource (Properties, Details)
# made from the project's one version, its description in every language
# of the catalog (DESCRIPTION names the message, as its msgctxt does), and
# installed.
function(d88_program name source description)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN} shell platform_main)
  if(D88_STATIC)
    target_link_options(${name} PRIVATE -static)
  endif()
  if(WIN32)
    set(D88_PROGRAM ${name})
    set(D88_DESCRIPTION ${description})
    configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in
                   ${CMAKE_CURRENT_BINARY_DIR}/${name}_version.rc @ONLY)
    target_sources(${name} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}_version.rc)
    install(TARGETS ${name} RUNTIME DESTINATION .)
  else()
    install(TARGETS ${name} RUNTIME DESTINATION bin)
  endif()
endfunction()
