// The tree's nodes as ATK objects. One object per node a client has come to: each answers
// ATK's questions by reading its node afresh from the platform's tree. An object's GType
// carries exactly the ATK interfaces its node offers (an action, a selection, a table, a
// text, a value, a window), made once per combination, so the bridge offers a client no
// interface the node cannot answer.
#pragma once

#include <atk/atk.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "access/node.h"

namespace kv::atspi {

// The objects of one tree, by node. Holds one reference to each until its node goes.
class Objects {
 public:
  explicit Objects(access::Tree& tree) : tree_(tree) {}
  ~Objects();
  Objects(const Objects&) = delete;
  Objects& operator=(const Objects&) = delete;

  access::Tree& tree() { return tree_; }
  // The node's object, made (and the node watched) when there is none yet; null for no node
  // or one that has gone. The reference stays the collection's.
  AtkObject* Of(const access::NodeId& node);
  // The object if there is one already; null otherwise.
  AtkObject* Existing(const access::NodeId& node) const;
  // The node has gone: its object reads as defunct from now on and is let go.
  void Drop(const access::NodeId& node);

 private:
  access::Tree& tree_;
  std::unordered_map<access::NodeId, AtkObject*, access::NodeIdHash> objects_;
};

// The node an object stands for; none for an object that is not one of ours.
access::NodeId NodeOf(AtkObject* object);

AtkRole ToAtkRole(access::Role role);
// The ATK states of one state bit (kEnabled is two: enabled and sensitive).
std::vector<AtkStateType> ToAtkStates(std::uint64_t bit);
// A UTF-16 offset as a character offset into the same text, and back.
int CharacterOffset(const std::u16string& text, int utf16Offset);
int Utf16Offset(const std::u16string& text, int characterOffset);

}  // namespace kv::atspi
