# The wraps' signatures against the symbols the Itanium C++ ABI gives them
# (cmake/TestWraps.cmake): free functions, members of classes and namespaces
# at one and two levels (whose types the symbol names once and then by
# substitution), a const member, references, a function pointer, an enum or
# class passed by value, a C symbol; then the faults: a signature with no
# closed parameter list, and one the compiler cannot declare, each failing
# with its line.
#
#   cmake -DCXX=<compiler> -DSOURCE=<repository> -DWORK=<folder> -P test_wraps_check.cmake
cmake_minimum_required(VERSION 3.20)
set(CMAKE_CXX_COMPILER ${CXX})
set(CMAKE_BINARY_DIR ${WORK})
set(vornax_test_wraps_source ${SOURCE})
file(REMOVE_RECURSE ${WORK}/test_wraps)
include(${SOURCE}/cmake/TestWraps.cmake)

set(cases
  "void SndCmd_PauseSeq(u32, u32)=_Z15SndCmd_PauseSeqjj"
  "SaveGame()=_Z8SaveGamev"
  "void Sound::PlayBank2(u32)=_ZN5Sound9PlayBank2Ej"
  "void Player::UpdateHint(Player*)=_ZN6Player10UpdateHintEPS_"
  "s32 title::TitleEngine::Init(const title::TitleServiceTable*, u32*)=_ZN5title11TitleEngine4InitEPKNS_17TitleServiceTableEPj"
  "void title::Billboard::Draw(title::Billboard*)=_ZN5title9Billboard4DrawEPS0_"
  "void dPa_c::SpawnOrMove(u32, u32, int, int, int, const s16*, dPa_c::callback_c*)=_ZN5dPa_c11SpawnOrMoveEjjiiiPKsPNS_10callback_cE"
  "bool Text::IsOpen() const=_ZNK4Text6IsOpenEv"
  "void menu_music_play_choice(MenuMusicPlayer&, MenuState&)=_Z22menu_music_play_choiceR15MenuMusicPlayerR9MenuState"
  "void level_crossing_frame_install(int (*)(int))=_Z28level_crossing_frame_installPFiiE"
  "void model_class_destroy(ModelTable, Model*, bool)=_Z19model_class_destroy10ModelTableP5Modelb"
  "void Actor::Spawn(u16, u32, const Vec3*, const u16*, s8, u16)=_ZN5Actor5SpawnEtjPK4Vec3PKtat"
  "void rollback_frame(int, s64)=_Z14rollback_frameil"
  "void lvl_perf_add(int, double)=_Z12lvl_perf_addid"
  "calloc=calloc")
set(signatures)
set(expected)
foreach(c IN LISTS cases)
  string(FIND "${c}" "=" at REVERSE)
  string(SUBSTRING "${c}" 0 ${at} sig)
  math(EXPR from "${at} + 1")
  string(SUBSTRING "${c}" ${from} -1 symbol)
  list(APPEND signatures "${sig}")
  list(APPEND expected "${symbol}")
endforeach()
vornax_test_wraps_mangle(got ${signatures})
set(faults 0)
list(LENGTH signatures n)
math(EXPR last "${n} - 1")
foreach(i RANGE ${last})
  list(GET signatures ${i} sig)
  list(GET expected ${i} want)
  list(GET got ${i} have)
  if(NOT have STREQUAL want)
    message("[wraps] \"${sig}\" gives ${have}, the ABI's symbol is ${want}")
    set(faults 1)
  endif()
endforeach()

# The faults, each in a configuration of its own.
foreach(bad "void open_list(u32" "void broken(int&&&)")
  file(WRITE ${WORK}/bad.cmake "cmake_minimum_required(VERSION 3.20)\nset(CMAKE_CXX_COMPILER ${CXX})\nset(CMAKE_BINARY_DIR ${WORK})\nset(vornax_test_wraps_source ${SOURCE})\ninclude(${SOURCE}/cmake/TestWraps.cmake)\nvornax_test_wraps_mangle(x \"${bad}\")\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -P ${WORK}/bad.cmake RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 0 OR NOT err MATCHES "vornax_test_wraps: ")
    message("[wraps] \"${bad}\" was taken (exit ${rc}): ${err}")
    set(faults 1)
  endif()
endforeach()

# The header's names: a member by its scopes joined with "_", a free function
# by its name, a C symbol left out; the same function wrapped by two programs
# once; two overloads of one name refused.
vornax_test_wraps_name(_ZN5Sound9PlayBank2Ej _Z15SndCmd_PauseSeqjj calloc _ZN5Sound9PlayBank2Ej --
  "void Sound::PlayBank2(u32)" "void SndCmd_PauseSeq(u32, u32)" "calloc" "void Sound::PlayBank2(u32)")
file(REMOVE_RECURSE ${WORK}/include)
vornax_test_wraps_header(${WORK}/include)
file(STRINGS ${WORK}/include/test_wraps.h defines REGEX "^#define ")
set(want_defines
  "#define WRAP_SndCmd_PauseSeq __wrap__Z15SndCmd_PauseSeqjj" "#define REAL_SndCmd_PauseSeq __real__Z15SndCmd_PauseSeqjj"
  "#define WRAP_Sound_PlayBank2 __wrap__ZN5Sound9PlayBank2Ej" "#define REAL_Sound_PlayBank2 __real__ZN5Sound9PlayBank2Ej")
if(NOT defines STREQUAL want_defines)
  message("[wraps] test_wraps.h names ${defines}, not ${want_defines}")
  set(faults 1)
endif()
file(WRITE ${WORK}/overload.cmake "cmake_minimum_required(VERSION 3.20)\nset(CMAKE_BINARY_DIR ${WORK})\ninclude(${SOURCE}/cmake/TestWraps.cmake)\nvornax_test_wraps_name(_Z1fi _Z1fj -- \"void f(int)\" \"void f(u32)\")\nvornax_test_wraps_header(${WORK}/overload)\n")
execute_process(COMMAND ${CMAKE_COMMAND} -P ${WORK}/overload.cmake RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "both named f")
  message("[wraps] two overloads of f were both named (exit ${rc}): ${err}")
  set(faults 1)
endif()

if(faults)
  message(FATAL_ERROR "[wraps] the signatures' symbols or names differ from the ABI's and the header's")
endif()
