# A Debian package of the installed layout (cmake/Install.cmake): `cpack -G DEB` in the build folder, or
# scripts/package.sh. The shared libraries the programs and plugins need become dependencies through
# dpkg-shlibdeps; what the programs start rather than link is listed by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorakeep)
set(CPACK_PACKAGE_VENDOR "Vorakeep developers")
set(CPACK_PACKAGE_CONTACT "Vorakeep developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Credential store add-in of the Zuvo maintenance console")
set(CPACK_PACKAGE_DESCRIPTION
    "Vorakeep keeps password entries - logins, web sites, credit cards, equipment
access data and any category users define - shows each signed-in user what
their role allows, and keeps every value of an entry encrypted in SQLCipher
databases.
.
This package carries the add-in, stand-ins for the console it runs in (the
zuvo launcher and the components of the console and of the equipment add-in)
and the user's and administrator's guides.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build carries debugging information; the package does not need it.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME vorakeep)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vorakeep developers")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The session bus runs the add-in, and zuvo starts a bus of its own (dbus-run-session) where there is none.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "dbus")
# The guides and attachments open in the desktop's viewer; the password generator draws passphrase words
# from wamerican's word list (without it, only passwords of characters are made).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, wamerican")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
