# Compile settings shared by every target of the project: one INTERFACE target,
# keldrix_settings, that kx_library(), kx_executable() and kx_test() link.

option(KELDRIX_WERROR "Treat compiler warnings as errors (on in CI)" OFF)
option(KELDRIX_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KELDRIX_UNITY_BUILD
       "Batch each library's sources into unity files; OFF lists every source in compile_commands.json" ON)

add_library(keldrix_settings INTERFACE)

target_compile_options(keldrix_settings INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 gives a coroutine frame that holds a type from an anonymous namespace
  # internal linkage and warns about it; the frame never leaves its unit.
  target_compile_options(keldrix_settings INTERFACE -Wno-subobject-linkage)
endif()
if(KELDRIX_WERROR)
  target_compile_options(keldrix_settings INTERFACE -Werror)
endif()

# Qt strictness: no silent narrowing between a signal's and a slot's arguments,
# no implicit QUrl from a string, no Q_FOREACH.
target_compile_definitions(keldrix_settings INTERFACE
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_FOREACH)

# Hardening, for everything and in particular for the two programs that run as
# root (keldrix-tunneld and the extension) and every library they link.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
target_compile_options(keldrix_settings INTERFACE -fstack-protector-strong)
target_link_options(keldrix_settings INTERFACE LINKER:-z,relro,-z,now)
# Every function and object in a section of its own, and the linker keeps only the sections something
# reaches: code a program never calls (most of a static library batch) stays out of it. Debug builds
# keep everything for the debugger.
target_compile_options(keldrix_settings INTERFACE
  "$<$<NOT:$<CONFIG:Debug>>:-ffunction-sections;-fdata-sections>")
target_link_options(keldrix_settings INTERFACE "$<$<NOT:$<CONFIG:Debug>>:LINKER:--gc-sections>")
if(NOT KELDRIX_SANITIZE)
  # The sanitizers replace the C library's string and memory functions with
  # their own checks, which the fortified variants would bypass. Fortification
  # needs the optimiser, so a Debug build goes without it.
  target_compile_definitions(keldrix_settings INTERFACE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()

# What the sanitizers report when tests run (kx_test sets these for each test).
# Leak detection stays on; the suppressions name only libraries outside the project.
# Stacks are unwound in full: the system's libraries keep no frame pointers, and a
# stack cut short at their allocator cannot show who asked for the memory.
set(KELDRIX_ASAN_OPTIONS "detect_leaks=1:fast_unwind_on_malloc=0")
set(KELDRIX_LSAN_OPTIONS "suppressions=${CMAKE_SOURCE_DIR}/tests/support/sanitizer/lsan.supp:print_suppressions=0")
set(KELDRIX_UBSAN_OPTIONS "print_stacktrace=1:halt_on_error=1")
# The same for a program on a display with OpenGL that loads the GL driver or the web engine after
# start (kx_late_loading_test). Stacks are unwound the quick way: Chromium and the GL driver allocate
# so often that full unwinding slows a page past what a person would wait for. The runtime does not
# follow the C library's thread-local blocks (intercept_tls_get_addr=0): GCC 12's runtime takes a
# block that begins 16 bytes past a page for the layout of glibc 2.19, which wrote the block's bounds
# just before it, and reads its bounds from there. Since glibc 2.25 those bytes are the allocator's
# own, so the leak check at exit scans a made-up range and its tracer dies on SIGSEGV ("Tracer caught
# signal 11"). Such blocks are those of the libraries loaded after start (the engine module, the GL
# driver and what they load), and now and then one begins just there. Leaks stay checked; only the
# look into those blocks goes. WalkExitLeakCheckTest makes such a block.
set(KELDRIX_LATE_LOAD_ASAN_OPTIONS
  "detect_leaks=1:new_delete_type_mismatch=0:fast_unwind_on_malloc=1:verify_asan_link_order=0:intercept_tls_get_addr=0")

if(KELDRIX_SANITIZE)
  # Every target, fixtures and helper programs included, so no object ever links
  # without the sanitizer runtime it was compiled against.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # The instrumentation hides initialisations from GCC's flow analysis (false
  # alarms on a disengaged std::optional of a Qt type); the non-sanitizer build
  # keeps the warning. (A GCC warning: clang, which builds the fuzzers, has no such option.)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
  add_link_options(-fsanitize=address,undefined)
  # Instrumented test programs are large: lld links them three times as fast as
  # the default linker.
  find_program(KELDRIX_LLD ld.lld)
  if(KELDRIX_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# kx_apply_settings(<target>): the shared settings, for targets made without
# kx_library(), kx_executable() or kx_test().
function(kx_apply_settings target)
  target_link_libraries(${target} PRIVATE keldrix_settings)
endfunction()
