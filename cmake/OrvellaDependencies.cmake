# Imported targets for the system libraries the modules use. Each is found only when asked for,
# so a module that needs none of them costs nothing.
find_package(PkgConfig REQUIRED)

macro(orvella_pkg prefix target)
  if(NOT TARGET ${target})
    pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET GLOBAL ${ARGN})
    add_library(${target} ALIAS PkgConfig::${prefix})
  endif()
endmacro()

# ICU: grapheme clusters, categories, case mapping, normalisation.
orvella_pkg(ORVELLA_ICU Orvella::ICU icu-uc icu-i18n)
orvella_pkg(ORVELLA_ZIP Orvella::Zip libzip)
orvella_pkg(ORVELLA_SYSTEMD Orvella::Systemd libsystemd)
orvella_pkg(ORVELLA_SQLITE Orvella::SQLite sqlite3)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(Threads REQUIRED)
# Qt 6 serves the app's modules alone: Core for their logic (no display needed), Test for their tests.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Test)

# Standalone Asio is header-only; the target only carries its definitions.
if(NOT TARGET Orvella::Asio)
  find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
  add_library(orvella_asio INTERFACE)
  target_include_directories(orvella_asio SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
  # Asio decides between aligned_alloc and operator new by whether the C++ library's configuration was
  # already included, so a file that includes Asio first allocates one way and another frees the other
  # way; one choice for every file.
  target_compile_definitions(orvella_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED
                             ASIO_DISABLE_STD_ALIGNED_ALLOC)
  # Under clang, Asio 1.22 looks for coroutines in <experimental/coroutine>, which libstdc++ lacks;
  # clang's C++20 <coroutine> is complete (the fuzz build uses clang).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_definitions(orvella_asio INTERFACE ASIO_HAS_CO_AWAIT=1)
  endif()
  target_link_libraries(orvella_asio INTERFACE Threads::Threads)
  add_library(Orvella::Asio ALIAS orvella_asio)
endif()
