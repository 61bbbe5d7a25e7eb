#pragma once
// The canvas editor's pointer gesture: the state machine's one mode, which
// the overlay and the scene read to decide what to show.
namespace plumwick::detail {

enum class Mode {
  none,          // no gesture; hover feedback is live
  pan,           // a drag moves the view
  pendingEmpty,  // pressed on empty canvas, not yet moved
  pendingCard,   // pressed on a node, not yet moved
  pendingEdge,   // pressed on a line, not yet moved
  touchCard,     // a touch on a node that was not selected, not yet moved
  move,          // the selected nodes follow the pointer
  resize,        // one node is being resized
  connect,       // a new line is drawn from a side dot
  reconnect,     // one end of the selected line is moved
  marquee,       // a rubber band selects nodes
  pinch,         // two touches zoom the view
};

}  // namespace plumwick::detail
