#pragma once

#include "platform/views/ScrollViewDelegate.h"

namespace halvane {

class TableView;

// What a table view asks and tells the screen beyond its scrolling.
class TableViewDelegate : public ScrollViewDelegate {
public:
    // Zero or less means the table's rowHeight.
    virtual double heightForRow(TableView&, int /*row*/) { return 0.0; }
    virtual void didSelectRow(TableView&, int /*row*/) {}
};

} // namespace halvane
