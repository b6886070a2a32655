# Lays out the program folder beside the executables: the committed tree under dist/,
# the fonts from the system's Noto packages, and the Tools/ folder.
set(QB_FONT_DIR /usr/share/fonts/truetype/noto)
set(QB_FONTS NotoSerif-Regular NotoSerif-Bold NotoSerif-Italic NotoSerif-BoldItalic
             NotoSans-Regular NotoSans-Bold NotoSans-Italic NotoSans-BoldItalic
             NotoSansMono-Regular NotoSansMono-Bold)
set(font_cmds)
foreach(f IN LISTS QB_FONTS)
  list(APPEND font_cmds COMMAND ${CMAKE_COMMAND} -E copy_if_different
       ${QB_FONT_DIR}/${f}.ttf ${QB_PROGRAM_DIR}/fonts/${f}.ttf)
endforeach()

add_custom_target(qb_program_folder ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QB_PROGRAM_DIR}/fonts ${QB_PROGRAM_DIR}/Tools
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/dist ${QB_PROGRAM_DIR}
  ${font_cmds}
  # The app templates' lib/ folders hold no native code and git keeps no empty folder; the
  # builder copies lib/ whole and drops it for magazines without PDF pages.
  COMMAND ${CMAKE_COMMAND} -E make_directory
          ${QB_PROGRAM_DIR}/Resources/ZodeZevizera/lib ${QB_PROGRAM_DIR}/Resources/ZodeZevizeraAdMob/lib
  COMMENT "Laying out the program folder"
  VERBATIM)

# Debian's aligner, debug bridge and resource linker (app bundles) are linked into Tools/
# when installed.
foreach(tool zipalign adb aapt2)
  find_program(QB_${tool}_EXE ${tool})
  if(QB_${tool}_EXE)
    add_custom_command(TARGET qb_program_folder POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E create_symlink ${QB_${tool}_EXE} ${QB_PROGRAM_DIR}/Tools/${tool}
      VERBATIM)
  endif()
endforeach()
# The APK signer (v1, v2 and v3 schemes) runs with the program's Java runtime like its own tools.
find_file(QB_APKSIGNER_JAR apksigner.jar PATHS /usr/share/java NO_DEFAULT_PATH)
if(QB_APKSIGNER_JAR)
  add_custom_command(TARGET qb_program_folder POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E create_symlink ${QB_APKSIGNER_JAR} ${QB_PROGRAM_DIR}/Tools/apksigner.jar
    VERBATIM)
endif()

add_subdirectory(tools/java)
