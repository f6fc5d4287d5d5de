/*
 * ostrel_help_text.h -- the texts of the help dialog's three pages: the toolbar icons with
 * their explanations, the keys and the mouse buttons.  Plain data; the dialog lives with
 * the user interface.
 */
#ifndef OSTREL_HELP_TEXT_H
#define OSTREL_HELP_TEXT_H

#include <string>

/* One line of the Icons page: the icon file and the text after its picture. */
struct OSTREL_HelpIcon {
    const char *icon;
    const char *text;
};

/* Entries of the Icons page, in order. */
const int OSTREL_HELP_ICON_COUNT = 9;
extern const OSTREL_HelpIcon OSTREL_HELP_ICONS[OSTREL_HELP_ICON_COUNT];

/* The Keys page and the Mouse page: lines separated by line ends, none after the last. */
std::string ostrel_help_keys_text();
std::string ostrel_help_mouse_text();

#endif
