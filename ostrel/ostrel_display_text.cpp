/*
 * ostrel_display_text.cpp -- outside bytes made UTF-8 for the toolkit.
 */
#include "ostrel_display_text.h"

#include <glib.h>

std::string ostrel_display_text(const std::string &bytes)
{
    if (g_utf8_validate(bytes.data(), (gssize)bytes.size(), nullptr))
        return bytes;
    gsize written = 0;
    gchar *text = g_convert_with_fallback(bytes.data(), (gssize)bytes.size(), "UTF-8",
                                          "ISO-8859-1", "?", nullptr, &written, nullptr);
    /* Latin-1 maps every byte, so this fails only without the system's conversion
     * tables: the text then keeps its ASCII. */
    if (text == nullptr) {
        std::string ascii = bytes;
        for (char &c : ascii)
            if ((unsigned char)c >= 128)
                c = '?';
        return ascii;
    }
    std::string converted(text, written);
    g_free(text);
    return converted;
}
