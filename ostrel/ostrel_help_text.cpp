/*
 * ostrel_help_text.cpp -- the help pages' texts.
 */
#include "ostrel_help_text.h"

// The page lists the entries in this order; each text starts with a space to set it off from the
// picture and ends with a line end so every icon gets its own line.
const OSTREL_HelpIcon OSTREL_HELP_ICONS[OSTREL_HELP_ICON_COUNT] = {
    {"ostrel-open.png", " Open the Model and the Problem file\n"},
    {"ostrel-exit.png", " Exit the Ostrel\n"},
    {"ostrel-manipulate.png", " Toggle to 'manipulate' view\n"},
    {"ostrel-info.png", " Toggle to 'information' view\n"},
    {"ostrel-refresh.png", " Reset the view to the default\n"},
    {"ostrel-screen_shot.png", " Take the screen-shot and save it to the image file\n"},
    {"ostrel-properties.png", " Set-up a basic behavior of Ostrel\n"},
    {"ostrel-help.png", " Displays this help dialog\n"},
    {"ostrel-about.png", " About Ostrel dialog\n"},
};

std::string ostrel_help_keys_text()
{
    // Adjacent literals are joined into one string; the last line has no line end.
    return "t - toggle between displays (faces | patches | view factors)\n"
           "o - reset view\n"
           "x - reset view so the X axis is perpendicular to the screen\n"
           "y - reset view so the Y axis is perpendicular to the screen\n"
           "z - reset view so the Z axis is perpendicular to the screen\n"
           "a - toggle on/off local axes\n"
           "A - toggle on/off global axes\n"
           "l - toggle on/off light\n"
           "i - toggle on/off information box\n"
           "s - take a screen-shot (png | jpeg | bmp)";
}

std::string ostrel_help_mouse_text()
{
    // The padding spaces line the dashes up, since the page uses a monospace font.
    return "Left button   - Translate\n"
           "Right button  - Zoom\n"
           "Middle button - Rotate";
}
