# Installed layout and the Debian package (cpack -G DEB). The executables install
# themselves (bin/KELDRIX, sbin/keldrix-tunneld, the design bundle under share/keldrix);
# this adds the extension, its entry in the tunnel host's provider registry, the host's
# systemd unit, the desktop entry and the icon.
include(GNUInstallDirs)

set(KELDRIX_EXTENSION_ID "net.ZORVENTIAL.KELDRIXforMac.systemextension")
set(KELDRIX_PROVIDER_REGISTRY "/etc/keldrix-tunneld/providers")

if(TARGET keldrix_extension)
  install(TARGETS keldrix_extension RUNTIME DESTINATION lib/keldrix)
  # The registry entry is a relative link, so an installation under another root
  # (DESTDIR, dpkg -x) points into itself. Worked out at install time: the package
  # installs under another prefix than a plain build.
  install(CODE "
    set(registry \"${KELDRIX_PROVIDER_REGISTRY}\")
    set(extension \"\${CMAKE_INSTALL_PREFIX}/lib/keldrix/${KELDRIX_EXTENSION_ID}\")
    file(RELATIVE_PATH link \"\${registry}\" \"\${extension}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${registry}\")
    file(CREATE_LINK \"\${link}\" \"\$ENV{DESTDIR}\${registry}/${KELDRIX_EXTENSION_ID}\" SYMBOLIC)
  ")
endif()

if(TARGET keldrix-web)
  # Where the application looks for it first: <prefix>/bin/../lib/keldrix.
  install(TARGETS keldrix-web LIBRARY DESTINATION lib/keldrix)
endif()

if(TARGET keldrix-tunneld)
  # The unit starts the host where this installation puts it.
  install(CODE "
    file(READ \"${CMAKE_SOURCE_DIR}/platform/tunneld/keldrix-tunneld.service\" unit)
    string(REPLACE \"/usr/local/sbin/keldrix-tunneld\" \"\${CMAKE_INSTALL_PREFIX}/sbin/keldrix-tunneld\" unit \"\${unit}\")
    file(WRITE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/system/keldrix-tunneld.service\" \"\${unit}\")
  ")
endif()

install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/KELDRIX.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/assets/App_Icon.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME keldrix.svg)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The package scripts copy this to /etc/strongswan.d/keldrix.conf.
install(FILES ${CMAKE_SOURCE_DIR}/resources/package/strongswan-keldrix.conf DESTINATION share/keldrix/strongswan
  RENAME keldrix.conf)
# Before each start of the machine's charon (either strongSwan unit), the probe decides whether charon
# needs ESP in userspace; the drop-ins name it where this installation puts it.
install(PROGRAMS ${CMAKE_SOURCE_DIR}/resources/package/charon-esp-probe DESTINATION lib/keldrix)
install(CODE "
  file(READ \"${CMAKE_SOURCE_DIR}/resources/package/strongswan-esp.conf\" dropin)
  string(REPLACE \"/usr/lib/keldrix/\" \"\${CMAKE_INSTALL_PREFIX}/lib/keldrix/\" dropin \"\${dropin}\")
  foreach(unit strongswan.service strongswan-starter.service)
    file(WRITE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/system/\${unit}.d/keldrix.conf\" \"\${dropin}\")
  endforeach()
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME keldrix)
set(CPACK_PACKAGE_VENDOR ZORVENTIAL)
set(CPACK_PACKAGE_CONTACT "KELDRIX developers <dev@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "KELDRIX VPN client with its tunnel host")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# Stage with DESTDIR, so the files outside the prefix (/etc) land in the package, never on this host.
set(CPACK_SET_DESTDIR ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "openvpn, strongswan-charon (>= 5.9), kmod, iproute2, strongswan-swanctl, libcharon-extra-plugins, libcharon-extauth-plugins, libstrongswan-standard-plugins, gnome-keyring | keepassxc, libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_SOURCE_DIR}/resources/package/postinst ${CMAKE_SOURCE_DIR}/resources/package/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
