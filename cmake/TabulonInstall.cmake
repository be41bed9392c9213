# The installed package: libraries, public headers and the CMake package
# configuration, so that an application outside this tree writes
#   find_package(Tabulon REQUIRED)
#   target_link_libraries(app PRIVATE Tabulon::PrintButton)   # or Tabulon::Report
# Included by the top-level CMakeLists.txt after every library is defined.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TABULON_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/tabulon)
set(TABULON_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tabulon)

# Every library the print button needs at run time, lowest layer first. All of
# them are installed; only the headers listed below are.
set(TABULON_INSTALLED_LIBRARIES
  tabulon_base tabulon_ui tabulon_data tabulon_profile
  tabulon_report tabulon_report_printer tabulon_report_preview tabulon_grid
  tabulon_composer tabulon_preview tabulon_printform tabulon_setup
  tabulon_printoptions tabulon_printbutton)

# The public headers: what a user of the component includes. Each compiles on
# its own and includes no header outside this list. Every other header stays
# in the tree.
set(TABULON_PUBLIC_HEADERS
  # the error type thrown by the engine and the data set
  src/core/base/tabulonerror.h
  # the data set a grid shows (a table of a SQLite file or a server)
  src/core/data/fieldtype.h
  src/core/data/field.h
  src/core/data/tablename.h
  src/core/data/rowview.h
  src/core/data/dataset.h
  src/core/data/datasource.h
  # the grid and its columns
  src/gui/grid/dbgrid.h
  # the button
  src/gui/ui/speedbutton.h
  src/gui/printbutton/printbutton.h
  # the report engine
  src/core/report/pagesettings.h
  src/core/report/reportelement.h
  src/core/report/band.h
  src/core/report/reportprinter.h
  src/core/report/report.h
  src/gui/reportview/reportpreview.h
)
list(TRANSFORM TABULON_PUBLIC_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/)
# The export macro the public headers put on every class and function of the API.
list(APPEND TABULON_PUBLIC_HEADERS ${TABULON_GENERATED_INCLUDE_DIR}/tabulon/tabulon_export.h)

foreach(lib IN LISTS TABULON_INSTALLED_LIBRARIES)
  # In the tree a library's users include its folder; installed, the folder
  # above the public headers' own: #include <tabulon/report.h>.
  get_target_property(dirs ${lib} INTERFACE_INCLUDE_DIRECTORIES)
  set(interface_dirs)
  foreach(dir IN LISTS dirs)
    if(dir MATCHES "^\\$<")
      list(APPEND interface_dirs "${dir}")
    else()
      list(APPEND interface_dirs "$<BUILD_INTERFACE:${dir}>")
    endif()
  endforeach()
  list(APPEND interface_dirs "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")
  set_target_properties(${lib} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${interface_dirs}")
  # The public headers need C++20 (std::stop_token).
  target_compile_features(${lib} INTERFACE cxx_std_20)
  get_target_property(type ${lib} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    set_target_properties(${lib} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${TABULON_SOVERSION})
  endif()
endforeach()

# The package's two entry points: the button with everything it needs, and the
# report engine alone (the engine, printing on a system printer, the preview
# control).
add_library(tabulon_package_printbutton INTERFACE)
target_link_libraries(tabulon_package_printbutton INTERFACE tabulon_printbutton)
set_target_properties(tabulon_package_printbutton PROPERTIES EXPORT_NAME PrintButton)
add_library(Tabulon::PrintButton ALIAS tabulon_package_printbutton)
add_library(tabulon_package_report INTERFACE)
target_link_libraries(tabulon_package_report INTERFACE tabulon_report tabulon_report_printer tabulon_report_preview)
set_target_properties(tabulon_package_report PROPERTIES EXPORT_NAME Report)
add_library(Tabulon::Report ALIAS tabulon_package_report)

install(TARGETS ${TABULON_INSTALLED_LIBRARIES} tabulon_package_printbutton tabulon_package_report
  EXPORT TabulonTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TABULON_PUBLIC_HEADERS} DESTINATION ${TABULON_INSTALL_INCLUDEDIR})
install(EXPORT TabulonTargets NAMESPACE Tabulon:: DESTINATION ${TABULON_INSTALL_CMAKEDIR})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TabulonConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TabulonConfig.cmake
  INSTALL_DESTINATION ${TABULON_INSTALL_CMAKEDIR})
# Before 1.0 a new minor version may change the binary layout, as the SONAME says.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TabulonConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TabulonConfig.cmake ${PROJECT_BINARY_DIR}/TabulonConfigVersion.cmake
  DESTINATION ${TABULON_INSTALL_CMAKEDIR})

# The API reference of the public headers, when Doxygen is installed:
# cmake --build build --target docs  (HTML in build/docs/html).
find_package(Doxygen QUIET)
if(DOXYGEN_FOUND)
  set(DOXYGEN_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/docs)
  set(DOXYGEN_PROJECT_NAME Tabulon)
  set(DOXYGEN_JAVADOC_AUTOBRIEF YES)
  set(DOXYGEN_EXTRACT_ALL YES)
  set(DOXYGEN_GENERATE_LATEX NO)
  set(DOXYGEN_PREDEFINED TABULON_EXPORT= TABULON_DEPRECATED=)
  doxygen_add_docs(docs ${TABULON_PUBLIC_HEADERS} COMMENT "API reference of Tabulon's public headers")
endif()
