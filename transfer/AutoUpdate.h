#pragma once

/** The unattended mode: set once by the panel from the command line while it is
    built, before any transfer starts; read by the panel, by the upload engine
    when a transfer completes, and by the application when it ends. Nothing
    clears it. */
extern bool autoupdate;
