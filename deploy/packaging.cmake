# `make package`: the two Debian packages a restaurant installs.
#   velmor-pos     the desktop program for every computer (menu entry and icon)
#   velmor-server  the server for one computer: the built interface, the
#                  migrations, a hardened systemd service with its own user
# Dependencies on Debian's libraries come from dpkg-shlibdeps; Qt WebEngine's
# helper process and resources are named explicitly because nothing links them.
set(VELMOR_DEPLOY ${CMAKE_SOURCE_DIR}/deploy)
# CPack packs what `make build` made (`make package` builds first) instead of
# building every test program again; the package test runs it the same way.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

if(VELMOR_BUILD_HOST)
  # The program lives in its own folder so that a caller-ID device library can
  # be put next to it (cidshow/x64); the stand-in built for tests is not shipped.
  install(TARGETS velmor_pos RUNTIME DESTINATION lib/velmor-pos COMPONENT pos)
  install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(CREATE_LINK ../lib/velmor-pos/velmor_pos \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/velmor-pos\" SYMBOLIC)"
    COMPONENT pos)
  install(FILES ${VELMOR_DEPLOY}/com.velmor.pos.desktop DESTINATION share/applications COMPONENT pos)
  install(FILES ${CMAKE_SOURCE_DIR}/assets/art/velmor-pos-icon.svg DESTINATION share/icons/hicolor/scalable/apps
    RENAME com.velmor.pos.svg COMPONENT pos)
  install(FILES ${CMAKE_SOURCE_DIR}/assets/images/velmor-pos-icon.png DESTINATION share/icons/hicolor/256x256/apps
    RENAME com.velmor.pos.png COMPONENT pos)
endif()

install(TARGETS velmor-server RUNTIME DESTINATION bin COMPONENT server)
install(DIRECTORY ${VELMOR_UI_DIST}/ DESTINATION share/velmor-server/ui COMPONENT server)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/server/migrations/ DESTINATION share/velmor-server/migrations COMPONENT server)
install(FILES ${VELMOR_DEPLOY}/velmor-server.service DESTINATION /lib/systemd/system COMPONENT server)
install(FILES ${VELMOR_DEPLOY}/velmor-server.sysusers DESTINATION lib/sysusers.d RENAME velmor-server.conf
  COMPONENT server)
install(FILES ${VELMOR_DEPLOY}/velmor-server.env DESTINATION /etc/velmor COMPONENT server)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/velmor-server COMPONENT server)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_VENDOR velmor)
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_CONTACT "velmor <destek@velmor.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL pos server)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_POS_PACKAGE_NAME velmor-pos)
set(CPACK_DEBIAN_POS_PACKAGE_DEPENDS "libqt6webenginecore6-bin, libqt6webengine6-data")
set(CPACK_COMPONENT_POS_DESCRIPTION "VELMOR POS masaüstü programı
 Restoran satış noktası: masalar, paket servis, kasa, mutfak ve fiş yazıcıları.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME velmor-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "systemd")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  ${VELMOR_DEPLOY}/debian/velmor-server/postinst
  ${VELMOR_DEPLOY}/debian/velmor-server/prerm
  ${VELMOR_DEPLOY}/debian/velmor-server/postrm
  ${VELMOR_DEPLOY}/debian/velmor-server/conffiles)
set(CPACK_COMPONENT_SERVER_DESCRIPTION "VELMOR POS sunucusu
 Restoranın tek sunucusu: hesaplar, masalar, paket servis, yazdırma kuyruğu,
 anlık bildirimler ve tarayıcılar ile telefonlar için arayüz (systemd hizmeti).")

include(CPack)
