// The console's windows in the language of uiText(): the texts a window is built with (titles,
// actions and menus, buttons, labels, group and tab titles, tooltips, table headers, list entries
// of selection boxes) are whole texts, put into the language as the window is shown.
#pragma once

#include <QString>

class QComboBox;
class QWidget;

namespace varnot {

// From now on every window is put into the current language as it is shown, menus included: first
// when it is polished, before its first layout (selection boxes and labels take the width of their
// English texts), and again each time it is shown. A program with windows calls it once, after
// making its application.
void translateWindowsAsShown();

// Puts every text of the window (and of its children) into the current language. Selection boxes
// stay in the current language when refilled.
void translateWidgets(QWidget* window);

// Marks a widget whose texts are data (a statement over stored records, say): it keeps them as they
// are in any language.
void keepTextsAsData(QWidget* widget);

// The entry chosen in a selection box as the code wrote it (the Chinese text), whatever language
// it is shown in.
QString chosenText(const QComboBox* box);

}  // namespace varnot
