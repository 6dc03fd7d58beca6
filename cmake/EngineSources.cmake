# The engine's sources, listed once: the native build and the WebAssembly build (shell/web/engine)
# both take their lists from here. Paths are relative to the project's root, QW_ROOT.

# The platform layer, plain C++ (Png.cpp and Gif.cpp, which need Qt and giflib, are listed apart).
set(QW_PLATFORM_SOURCES
  shell/platform/Bitmap.cpp shell/platform/BmpReader.cpp shell/platform/BmpWriter.cpp
  shell/platform/Errors.cpp shell/platform/Files.cpp shell/platform/Form.cpp
  shell/platform/ImageList.cpp shell/platform/Keys.cpp shell/platform/Pixels.cpp
  shell/platform/Text.cpp)

# The core: TfmMain and its operations, in the four folders of its subsystems.
set(QW_CORE_SOURCES
  game/LoadStage.cpp game/MainForm.cpp game/SavedState.cpp game/StageFile.cpp game/Variable.cpp
  chara/Chara.cpp chara/LoadImage.cpp
  script/Commands.cpp script/Dispatch.cpp script/Language.cpp script/RunScript.cpp script/Tokens.cpp
  play/Compose.cpp play/FrameComposer.cpp play/Keyboard.cpp play/TimerTimer.cpp)

# The host kit, which every host uses.
set(QW_HOST_SOURCES
  shell/host/Dump.cpp shell/host/HeadlessRun.cpp shell/host/History.cpp shell/host/HostSession.cpp
  shell/host/Input.cpp
  shell/host/Recorder.cpp shell/host/Report.cpp shell/host/Session.cpp)

# The authoring tools that are plain C++ (the native program's and the studio's engine's).
set(QW_AUTHOR_SOURCES
  shell/author/CarriedFiles.cpp shell/author/Check.cpp shell/author/DebugShapes.cpp shell/author/Nearest.cpp
  shell/author/PlayerPage.cpp shell/author/Sha256.cpp shell/author/Silence.cpp shell/author/Starter.cpp)

# The lists with QW_ROOT before each path.
function(qw_rooted out)
  set(paths)
  foreach(list ${ARGN})
    foreach(file ${${list}})
      list(APPEND paths ${QW_ROOT}/${file})
    endforeach()
  endforeach()
  set(${out} ${paths} PARENT_SCOPE)
endfunction()
