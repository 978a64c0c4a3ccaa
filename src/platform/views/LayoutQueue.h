#pragma once

namespace halvane {

class View;

// Views whose layout is out of date, laid out together before the next
// paint (or at once by flush()), parents before children.
class LayoutQueue {
public:
    static void enqueue(View* view);
    static void flush();
    static bool isEmpty();
};

} // namespace halvane
