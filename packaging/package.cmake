# The Debian package, made with: cpack --config BUILD/CPackConfig.cmake -G DEB
# Its dependencies are those of the binaries (dpkg-shlibdeps) and the parts
# that the program reaches at run time without linking them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME torvenna)
set(CPACK_PACKAGE_VENDOR Torvenna)
set(CPACK_PACKAGE_CONTACT "Torvenna <admin@torvenna.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "catalogue of laws, regulations and standards (Torvenna安评数据库)")
set(CPACK_PACKAGE_DESCRIPTION
  "The law, regulation and standard catalogue of a safety-evaluation office:
a desktop program (Projectlaws) that shows, searches and edits the table
law_regulations of an ODBC data source, on an embedded SQLite database or a
shared PostgreSQL server, and its administrator's tool torvenna-admin.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Loaded or started at run time: the ODBC driver manager (loaded by name), the
# drivers, odbcinst for the user's data source, xdg-open for documents, the
# Song face that the window's font resolves to, and Qt's own translations.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libodbc2, libsqliteodbc, odbc-postgresql, odbcinst, xdg-utils, file, fonts-arphic-uming, qt6-translations-l10n")
# Qt's own platform plugin for Wayland sessions; without it Qt uses XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
include(CPack)
