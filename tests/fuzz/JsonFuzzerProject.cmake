cmake_minimum_required(VERSION 3.25)
project(KeldrixJsonFuzzer LANGUAGES C CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
# The sources are the project's own unity-safe library sources: batched, the
# instrumented fuzzers build in a quarter of the time.
set(CMAKE_UNITY_BUILD ON)

find_package(Qt6 REQUIRED COMPONENTS Core)
find_package(nlohmann_json 3.10 REQUIRED)

# Built like every other program of ours: the shared settings (warnings, strictness,
# hardening), checked as in the main project. The sanitizers are the fuzzers' own.
set(KELDRIX_SANITIZE ON CACHE BOOL "" FORCE)
include(${KELDRIX_SOURCE_DIR}/cmake/Keldrix.cmake)
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kx_check_settings ${CMAKE_SOURCE_DIR})

set(src ${KELDRIX_SOURCE_DIR})
file(GLOB json_sources ${src}/api/json/*.cpp ${src}/api/envelope/*.cpp ${src}/api/models/*/*.cpp)
add_executable(JsonFuzzer
  ${KELDRIX_SOURCE_DIR}/tests/fuzz/JsonFuzzer.cpp
  ${json_sources}
  ${src}/api/base/APIClientError.cpp
  ${src}/api/client/AnswerDecoding.cpp
  ${src}/api/client/DebugDump.cpp
  ${src}/platform/async/ErrorText.cpp)
target_include_directories(JsonFuzzer PRIVATE ${src})
kx_apply_settings(JsonFuzzer)
target_link_libraries(JsonFuzzer PRIVATE Qt6::Core nlohmann_json::nlohmann_json)
target_compile_options(JsonFuzzer PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(JsonFuzzer PRIVATE -fsanitize=fuzzer,address,undefined)

# The OpenVPN profile filter.
add_executable(ProfileFilterFuzzer
  ${KELDRIX_SOURCE_DIR}/tests/fuzz/ProfileFilterFuzzer.cpp
  ${src}/tunnel/openvpn/OpenVPNProfileFilter.cpp)
target_include_directories(ProfileFilterFuzzer PRIVATE ${src})
kx_apply_settings(ProfileFilterFuzzer)
target_link_libraries(ProfileFilterFuzzer PRIVATE Qt6::Core)
target_compile_options(ProfileFilterFuzzer PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(ProfileFilterFuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
