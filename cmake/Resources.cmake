# The data source's resources: the bitmaps and cursors that tools/resgen draws from
# datasource/res/bitmaps.manifest, the templates and string tables of datasource/res, and the help
# file Z58.chm that chmcmd builds from datasource/res/<lang>/help.
include_guard(GLOBAL)

# Debian's Python with Pillow; another python3 may come first on PATH.
set(Z58_PYTHON /usr/bin/python3 CACHE FILEPATH "Python with Pillow for the bitmap generator")
execute_process(COMMAND ${Z58_PYTHON} -c "import PIL" RESULT_VARIABLE z58_no_pil OUTPUT_QUIET ERROR_QUIET)
if(NOT z58_no_pil EQUAL 0)
  message(FATAL_ERROR "${Z58_PYTHON} cannot import PIL (Pillow): run scripts/setup")
endif()
find_program(Z58_CHMCMD chmcmd)
if(NOT Z58_CHMCMD)
  message(FATAL_ERROR "chmcmd (Debian package fp-utils) is missing: run scripts/setup")
endif()

set(Z58_RES_DIR ${CMAKE_SOURCE_DIR}/datasource/res)
set(Z58_RES_HEADER ${CMAKE_SOURCE_DIR}/datasource/ui/ResourceIds.h)
file(GLOB Z58_RESGEN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/resgen/*.py)

# z58_add_resources(<object library> <language>): the compiled resource script of one language,
# with its bitmaps drawn first; and the target z58_help_<short> for bin/<language>/Z58.chm.
function(z58_add_resources target lang)
  set(out ${CMAKE_BINARY_DIR}/res/${lang})
  add_custom_command(
      OUTPUT ${out}/bitmaps.rci
      COMMAND ${Z58_PYTHON} ${CMAKE_SOURCE_DIR}/tools/resgen/resgen.py --manifest ${Z58_RES_DIR}/bitmaps.manifest
              --header ${Z58_RES_HEADER} --lang ${lang} --out ${out}
      DEPENDS ${Z58_RES_DIR}/bitmaps.manifest ${Z58_RES_HEADER} ${Z58_RESGEN_SOURCES}
      COMMENT "Drawing the ${lang} bitmaps and cursors"
      VERBATIM)
  set(script ${Z58_RES_DIR}/${lang}/Z58.rc)
  add_library(${target} OBJECT ${script} ${out}/bitmaps.rci)
  set_source_files_properties(${out}/bitmaps.rci PROPERTIES HEADER_FILE_ONLY ON)
  set_source_files_properties(${script} PROPERTIES
      OBJECT_DEPENDS "${out}/bitmaps.rci;${Z58_RES_DIR}/Dialogs.rc;${Z58_RES_HEADER}")
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/datasource/ui ${CMAKE_SOURCE_DIR}/platform/framework ${out})

  string(REPLACE "-CN" "" short ${lang})
  set(encoding "")
  if(lang STREQUAL "zh-CN")
    set(encoding GBK)  # HTML Help reads a Chinese project's contents in code page 936
  endif()
  file(GLOB help_sources CONFIGURE_DEPENDS ${Z58_RES_DIR}/${lang}/help/*)
  set(chm ${CMAKE_BINARY_DIR}/bin/${lang}/Z58.chm)
  add_custom_command(
      OUTPUT ${chm}
      COMMAND ${CMAKE_SOURCE_DIR}/tools/chm/build-chm ${Z58_CHMCMD} ${Z58_RES_DIR}/${lang}/help
              ${CMAKE_BINARY_DIR}/help/${lang} ${chm} ${encoding}
      DEPENDS ${help_sources} ${CMAKE_SOURCE_DIR}/tools/chm/build-chm
      COMMENT "Building the ${lang} help file"
      VERBATIM)
  add_custom_target(z58_help_${short} DEPENDS ${chm})
endfunction()
