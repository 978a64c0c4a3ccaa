#pragma once

namespace halvane {

class TableView;
class TableViewCell;

// Where a table view gets its rows from (one section).
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfRows(TableView& view) = 0;
    // Usually view.dequeueReusableCell(identifier, row), filled in.
    virtual TableViewCell* cellForRow(TableView& view, int row) = 0;
};

} // namespace halvane
