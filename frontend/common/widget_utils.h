// Small layout and clipboard helpers shared by the widgets and pages.
// GUI thread only.
#pragma once

#include <string>

class QLayout;
class QWidget;

// Puts `replacement` where `current` sits in `layout` (child layouts
// included), hides `current`, deletes it later and makes `current` name the
// replacement.
void replaceWidget(QLayout* layout, QWidget*& current, QWidget* replacement);

// Empties the layout depth first: nested layouts go at once, widgets through
// the event loop, so a widget may clear its own layout from one of its slots.
void clearLayout(QLayout* layout);

// Sets UTF-8 `text` as the application clipboard's text.
void copyToClipboard(const std::string& text);
