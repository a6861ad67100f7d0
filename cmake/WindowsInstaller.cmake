# The Windows installer, made with NSIS (makensis) from the program that
# veltrava_windows_program set up.
