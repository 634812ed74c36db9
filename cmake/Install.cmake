# What `cmake --install` puts into a prefix: the two libraries with their
# headers, the tools, the manual pages and documents, and the packages that
# let other projects find poscomm (CMake's find_package and pkg-config).
include(CMakePackageConfigHelpers)

set(POSCOMM_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/poscomm)

# Consumers include <poscomm/poscomm.h>; inside this tree the same header is
# poscomm/api/poscomm.h.
target_include_directories(poscomm INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_include_directories(posauto INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
# The class's header speaks C++17 (std::any, std::optional); its users get it too.
target_compile_features(posauto INTERFACE cxx_std_17)

if(POSCOMM_INSTALL_RPATH)
  # A prefix outside the loader's search: posctl finds libposcomm.so.2 in
  # ../lib, libposauto's dlopen finds it in its own folder.
  file(RELATIVE_PATH POSCOMM_BIN_TO_LIB ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  set_target_properties(posauto PROPERTIES INSTALL_RPATH "$ORIGIN")
  if(TARGET posctl)
    set_target_properties(posctl PROPERTIES INSTALL_RPATH "$ORIGIN/${POSCOMM_BIN_TO_LIB}")
  endif()
endif()

install(TARGETS poscomm posauto EXPORT poscommTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    COMPONENT runtime NAMELINK_COMPONENT development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/poscomm/api/poscomm.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/poscomm COMPONENT development)
install(FILES
  ${PROJECT_SOURCE_DIR}/posauto/qel_tarvix_class.h
  ${PROJECT_SOURCE_DIR}/posauto/automation_error.h
  ${PROJECT_SOURCE_DIR}/posauto/posauto_export.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/posauto COMPONENT development)

foreach(tool posctl poshost)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
    install(FILES ${PROJECT_SOURCE_DIR}/docs/man/${tool}.1
      DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
  endif()
endforeach()
# poshost starts only with keys: the tools bring the example key file (fake
# keys, for tests), which poshost names when it finds none.
if(TARGET poshost)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/poscomm.keys.example
    DESTINATION ${CMAKE_INSTALL_DATADIR}/poscomm COMPONENT tools)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/poscomm.3
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT development)

# The README of an installed SDK: the paths of the installation, not of the
# source tree.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/sdk/README.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT development)
install(FILES
  ${PROJECT_SOURCE_DIR}/docs/DIFFERENCES.md
  ${PROJECT_SOURCE_DIR}/docs/koi-vft-exports.md
  ${PROJECT_SOURCE_DIR}/docs/poshost.md
  ${PROJECT_SOURCE_DIR}/docs/poscomm.keys.example
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT development)
install(FILES
  ${PROJECT_SOURCE_DIR}/tests/consumer/sale.c
  ${PROJECT_SOURCE_DIR}/examples/sale_client.cpp
  ${PROJECT_SOURCE_DIR}/examples/sale.vbs
  ${PROJECT_SOURCE_DIR}/examples/sale.js
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT development)

install(EXPORT poscommTargets NAMESPACE poscomm:: DESTINATION ${POSCOMM_CMAKE_DIR}
  COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/package/poscommConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/poscommConfig.cmake INSTALL_DESTINATION ${POSCOMM_CMAKE_DIR})
# 2.x serves every 2.y caller with y at most ours: the exports do not change
# within a major version (the ABI check holds them).
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/poscommConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/poscommConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/poscommConfigVersion.cmake
  DESTINATION ${POSCOMM_CMAKE_DIR} COMPONENT development)

# The pkg-config file names the prefix given at install time
# (cmake --install --prefix), not the one of the configuration.
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  set(libdir \"${CMAKE_INSTALL_LIBDIR}\")
  set(includedir \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(version \"${PROJECT_VERSION}\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/package/poscomm.pc.in\"
    \"${CMAKE_CURRENT_BINARY_DIR}/poscomm.pc\" @ONLY)" COMPONENT development)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/poscomm.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
