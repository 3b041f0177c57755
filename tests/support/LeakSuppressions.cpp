// Part of every test program. GTK, GLib, fontconfig, Pango, Cairo and the
// other libraries below the windows and the drawing keep caches for the life
// of the process that they never free; the leak check is kept to our own
// allocations.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
  return "leak:libgtk-3.so\n"
         "leak:libgdk-3.so\n"
         "leak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\n"
         "leak:libgio-2.0.so\n"
         "leak:libfontconfig.so\n"
         "leak:libfreetype.so\n"
         "leak:libpango-1.0.so\n"
         "leak:libpangocairo-1.0.so\n"
         "leak:libpangoft2-1.0.so\n"
         "leak:libcairo.so\n"
         "leak:libatk-1.0.so\n"
         "leak:libatk-bridge-2.0.so\n"
         "leak:libatspi.so\n"
         "leak:libdbus-1.so\n"
         "leak:libX11.so\n"
         "leak:libharfbuzz.so\n"
         "leak:libgdk_pixbuf-2.0.so\n"
         "leak:libepoxy.so\n";
}

// libcurl reads the FTP server's reply codes with strtol straight from its
// receive buffer, which holds no terminating zero when a reply fills it; the
// strict string check then measures past the buffer, although strtol itself
// stops at the first character that is not a digit.
extern "C" __attribute__((used)) const char* __asan_default_suppressions() {
  return "interceptor_via_lib:libcurl.so\n";
}
