/*
 * ostrel_display_text.h -- outside bytes (a mesh title) made text that GTK and Pango can
 * show.  The toolkit takes UTF-8 only; a title written by another program may be in a
 * single-byte encoding.  The source bytes themselves (the mesh file, the model in memory)
 * are never changed: only what is shown is converted.
 */
#ifndef OSTREL_DISPLAY_TEXT_H
#define OSTREL_DISPLAY_TEXT_H

#include <string>

/* bytes itself when it is valid UTF-8 (g_utf8_validate over the whole length); otherwise
 * bytes read as ISO-8859-1 and converted to UTF-8 (every byte sequence is Latin-1), or,
 * should the system lack the conversion, bytes with every byte above 127 as "?". */
std::string ostrel_display_text(const std::string &bytes);

#endif
