# Run by `cmake --install` (and by cpack): makes the files that name the installation's folders
# for the prefix being installed to, and installs them with the compressed changelog.
# Set by the caller: QW_SOURCE, QW_STAGING, QW_GZIP, QW_APP_ID, QW_RELEASE_DATE, PROJECT_VERSION,
# QW_BINDIR, QW_GAMESDIR, QW_DATADIR, QW_DOCDIR, QW_MANDIR (install folders, relative to the
# prefix or absolute).

foreach(dir BINDIR GAMESDIR DATADIR DOCDIR MANDIR)
  if(IS_ABSOLUTE "${QW_${dir}}")
    set(QW_FULL_${dir} "${QW_${dir}}")
  else()
    set(QW_FULL_${dir} "${CMAKE_INSTALL_PREFIX}/${QW_${dir}}")
  endif()
endforeach()
set(QW_DATA_DIR "${QW_FULL_DATADIR}/quenwick")
set(QW_DEMO_DIR "${QW_DATA_DIR}/stage4")
set(QW_DOC_DIR "${QW_FULL_DOCDIR}")
set(QW_MAN_DATE "${QW_RELEASE_DATE}")

file(REMOVE_RECURSE "${QW_STAGING}")
configure_file("${QW_SOURCE}/quenwick.desktop.in" "${QW_STAGING}/quenwick.desktop" @ONLY)
configure_file("${QW_SOURCE}/quenwick.metainfo.xml.in" "${QW_STAGING}/${QW_APP_ID}.metainfo.xml" @ONLY)
configure_file("${QW_SOURCE}/quenwick.1.in" "${QW_STAGING}/quenwick.1" @ONLY)
configure_file("${QW_SOURCE}/changelog" "${QW_STAGING}/changelog" COPYONLY)
# -n: no name and no time stamp inside, so that the same text gives the same bytes.
execute_process(COMMAND "${QW_GZIP}" -9n "${QW_STAGING}/quenwick.1" "${QW_STAGING}/changelog"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip failed: ${rc}")
endif()

file(INSTALL DESTINATION "${QW_FULL_DATADIR}/applications" TYPE FILE FILES "${QW_STAGING}/quenwick.desktop")
file(INSTALL DESTINATION "${QW_FULL_DATADIR}/metainfo" TYPE FILE FILES "${QW_STAGING}/${QW_APP_ID}.metainfo.xml")
file(INSTALL DESTINATION "${QW_FULL_MANDIR}/man1" TYPE FILE FILES "${QW_STAGING}/quenwick.1.gz")
file(INSTALL DESTINATION "${QW_FULL_DOCDIR}" TYPE FILE FILES "${QW_STAGING}/changelog.gz")

# PREFIX/bin/quenwick: a relative link to the program, so the installed tree can move.
set(QW_LINK "${QW_FULL_BINDIR}/quenwick")
file(RELATIVE_PATH QW_LINK_TARGET "${QW_FULL_BINDIR}" "${QW_FULL_GAMESDIR}/quenwick")
message(STATUS "Installing: $ENV{DESTDIR}${QW_LINK} -> ${QW_LINK_TARGET}")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${QW_FULL_BINDIR}")
file(REMOVE "$ENV{DESTDIR}${QW_LINK}")
file(CREATE_LINK "${QW_LINK_TARGET}" "$ENV{DESTDIR}${QW_LINK}" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${QW_LINK}")
