#pragma once

/** The unattended mode, set once from the command line while the panel is built,
    before any transfer starts; read by the panel and by the upload engine when a
    transfer completes. Nothing clears it. */
extern bool autoupdate;
