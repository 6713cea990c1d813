// Holds the precompiled header that every test binary reuses (cmake/Sonvelle.cmake).
