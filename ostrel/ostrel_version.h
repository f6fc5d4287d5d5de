/*
 * ostrel_version.h -- the viewer's version text, the one source of the start banners,
 * the --version line, the status line and the about dialog.
 */
#ifndef OSTREL_VERSION_H
#define OSTREL_VERSION_H

/* The version of the viewer. */
const char OSTREL_VERSION[] = "1.1.0";

#endif
