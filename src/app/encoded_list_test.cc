/*
 * Checks that EncodedList gives the same JSON as encoding the whole list afresh while calling the
 * encoder only for elements whose text cannot be reused. The tests describe a new list to it with
 * Carry or the in-place edits, ask for Text, then compare with fresh and with the count in
 * Encoder. The later ones also note a Version before a change and ask ChangesSince what a reader
 * holding it has missed.
 */
#include "app/encoded_list.h"

#include <functional>

#include <gtest/gtest.h>

namespace corvane::app {
namespace {

struct Item {
  std::string key;
  std::string value;
  // Carry keeps a text only when this finds the old and new element equal, so it must compare
  // every field the encoder writes.
  bool operator==(const Item&) const = default;
};

// Returns a reference because Carry and ChangesSince keep string views of the keys; a key returned
// by value would leave them dangling.
const std::string& keyOf(const Item& i) { return i.key; }

// Encodes items and counts how many it encoded.
struct Encoder {
  // Text takes its encoder by value, so the tests pass std::ref; otherwise a copy would do the
  // counting and leave this at zero.
  int calls = 0;
  nlohmann::json operator()(const Item& i) {
    ++calls;
    return {{"k", i.key}, {"v", i.value}};
  }
};

// What a fresh encoding of `items` gives.
std::string fresh(const std::vector<Item>& items) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& i : items) out.push_back({{"k", i.key}, {"v", i.value}});
  return out.dump();
}

TEST(EncodedList, EncodesOnlyWhatChangedAndStaysExact) {
  const std::vector<Item> first{{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}};
  EncodedList list;
  list.Carry(std::vector<Item>{}, first, keyOf);
  Encoder enc;
  auto text = list.Text(first, std::ref(enc));
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, fresh(first));
  EXPECT_EQ(enc.calls, 4);

  // Unchanged: the same text, nothing encoded.
  auto again = list.Text(first, std::ref(enc));
  EXPECT_EQ(*again, *text);
  EXPECT_EQ(enc.calls, 4);

  // The cases build on one another, each starting from the list the one before left. Reordering to
  // d, e, a, c encodes only e; e then goes from 5 to 6 under the same key and is encoded again;
  // the second a copies the text the first one took; and once the list was emptied, a has to be
  // encoded anew.
  struct Case {
    const char* what;
    std::vector<Item> next;
    int encoded;
  };
  const Case cases[] = {
      {"one value changed", {{"a", "1"}, {"b", "X"}, {"c", "3"}, {"d", "4"}}, 1},
      {"reordered, one gone, one added", {{"d", "4"}, {"e", "5"}, {"a", "1"}, {"c", "3"}}, 1},
      {"a key reused with another value", {{"d", "4"}, {"e", "6"}, {"a", "1"}, {"c", "3"}}, 1},
      {"duplicate keys", {{"a", "1"}, {"a", "1"}, {"c", "3"}}, 0},
      {"emptied", {}, 0},
      {"refilled", {{"a", "1"}}, 1},
  };
  std::vector<Item> current = first;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    list.Carry(current, c.next, keyOf);
    current = c.next;
    enc.calls = 0;
    auto t = list.Text(current, std::ref(enc));
    ASSERT_TRUE(t);
    EXPECT_EQ(*t, fresh(current));
    EXPECT_EQ(enc.calls, c.encoded);
  }

  // Two replacements before the next Text still reuse what the first list had.
  list.Carry(current, std::vector<Item>{{"a", "1"}, {"z", "0"}}, keyOf);
  // No Text ran between the two calls, so z has no text to pass on yet and a does; the Text below
  // encodes z alone.
  list.Carry(std::vector<Item>{{"a", "1"}, {"z", "0"}}, std::vector<Item>{{"z", "0"}, {"a", "1"}}, keyOf);
  enc.calls = 0;
  EXPECT_EQ(*list.Text(std::vector<Item>{{"z", "0"}, {"a", "1"}}, std::ref(enc)),
            fresh({{"z", "0"}, {"a", "1"}}));
  EXPECT_EQ(enc.calls, 1);

  list.Clear();
  enc.calls = 0;
  EXPECT_EQ(*list.Text(std::vector<Item>{{"z", "0"}, {"a", "1"}}, std::ref(enc)),
            fresh({{"z", "0"}, {"a", "1"}}));
  EXPECT_EQ(enc.calls, 2);
}

TEST(EncodedList, TextThatIsNotUTF8FailsAndKeepsTheLastGoodText) {
  EncodedList list;
  Encoder enc;
  const std::vector<Item> good{{"a", "1"}};
  ASSERT_TRUE(list.Text(good, std::ref(enc)));
  const std::vector<Item> bad{{"a", "1"}, {"b", "\xff"}};
  list.Carry(good, bad, keyOf);
  // Strict dumping throws on the byte 0xff. Encode turns that into an error before it stores new
  // texts or raises the version, so a keeps its text for the carry back to the good list.
  auto failed = list.Text(bad, std::ref(enc));
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().message.find("UTF-8"), std::string::npos);
  list.Carry(bad, good, keyOf);
  EXPECT_EQ(*list.Text(good, std::ref(enc)), fresh(good));
}

// The keys of the changed elements' texts, for comparing.
std::vector<std::string> changedKeys(const EncodedList::Changes& c) {
  std::vector<std::string> out;
  for (auto text : c.changed) out.push_back(nlohmann::json::parse(text)["k"]);
  return out;
}

TEST(EncodedList, ChangesSinceAVersion) {
  EncodedList list;
  Encoder enc;
  std::vector<Item> current;
  // Returns the version of the new list. The Text call is needed: the version rises there, not in
  // Carry, and ChangesSince gives no answer while a change is not yet encoded.
  auto step = [&](std::vector<Item> next) {
    list.Carry(current, next, keyOf);
    current = std::move(next);
    EXPECT_TRUE(list.Text(current, std::ref(enc)));
    return list.Version();
  };
  const auto v1 = step({{"a", "1"}, {"b", "2"}, {"c", "3"}});
  const auto v2 = step({{"a", "1"}, {"b", "X"}, {"c", "3"}});  // b changed in place
  const auto v3 = step({{"a", "1"}, {"c", "3"}, {"d", "4"}});  // b gone, d added
  EXPECT_EQ(list.ChangesSince(v3, current, keyOf)->changed.size(), 0u) << "nothing since the current version";

  auto sinceV2 = list.ChangesSince(v2, current, keyOf);
  ASSERT_TRUE(sinceV2);
  EXPECT_EQ(changedKeys(*sinceV2), std::vector<std::string>{"d"});
  EXPECT_EQ(sinceV2->removed, std::vector<std::string>{"b"});
  EXPECT_TRUE(sinceV2->reordered);
  EXPECT_EQ(sinceV2->keys, (std::vector<std::string>{"a", "c", "d"}));

  // b got a new text in version 2 but left in version 3, so a reader at version 1 is told of d
  // alone as changed.
  auto sinceV1 = list.ChangesSince(v1, current, keyOf);
  EXPECT_EQ(changedKeys(*sinceV1), std::vector<std::string>{"d"});
  const auto v4 = step({{"a", "1"}, {"c", "3"}, {"d", "4"}, {"b", "back"}});  // a removed key returns
  auto sinceV2Again = list.ChangesSince(v2, current, keyOf);
  EXPECT_EQ(changedKeys(*sinceV2Again), (std::vector<std::string>{"d", "b"}));
  EXPECT_TRUE(sinceV2Again->removed.empty()) << "a key that is back is changed, not removed";
  EXPECT_FALSE(list.ChangesSince(v4, current, keyOf)->reordered);

  list.Clear();  // changed in place: every element counts as changed
  EXPECT_TRUE(list.Text(current, std::ref(enc)));
  EXPECT_EQ(list.ChangesSince(v4, current, keyOf)->changed.size(), 4u);

  // Versions it cannot answer for, and keys that repeat.
  EXPECT_FALSE(list.ChangesSince(0, current, keyOf));
  EXPECT_FALSE(list.ChangesSince(list.Version() + 1, current, keyOf));
  // v4 is still a version the list can answer from; the repeated key alone makes the answer none.
  step({{"a", "1"}, {"a", "2"}});
  EXPECT_FALSE(list.ChangesSince(v4, current, keyOf));
}

// Edits in place (Forget, Insert, Erase, Removed) answer the same text and changes as a Carry of the
// whole list would, and encode only the elements they touched.
TEST(EncodedList, EditsInPlaceMatchACarry) {
  const std::vector<Item> first{{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}};
  struct Case {
    const char* what;
    std::function<void(std::vector<Item>&, EncodedList&)> edit;
    int encoded;
  };
  const Case cases[] = {
      {"changed where it stands",
       [](auto& items, auto& list) {
         items[1].value = "X";
         list.Forget(1);
       },
       1},
      {"inserted",
       [](auto& items, auto& list) {
         items.insert(items.begin() + 2, Item{"bb", "5"});
         list.Insert(2);
       },
       1},
      {"removed",
       [](auto& items, auto& list) {
         items.erase(items.begin());
         list.Erase(0);
         // Erase drops the text and marks the order as changed; the key is reported as removed
         // only through this call.
         list.Removed("a");
       },
       0},
      {"moved and changed",
       [](auto& items, auto& list) {
         items.erase(items.begin() + 1);
         list.Erase(1);
         items.push_back({"b", "last"});
         // Three elements remain after the erase, so b goes back in at index 3. Its key stays in
         // the list, hence no Removed call.
         list.Insert(4 - 1);
       },
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EncodedList inPlace, carried;
    Encoder enc;
    std::vector<Item> items = first;
    for (auto* list : {&inPlace, &carried}) {
      list->Carry(std::vector<Item>{}, items, keyOf);
      ASSERT_TRUE(list->Text(items, std::ref(enc)));
    }
    // Both lists have been encoded once, so this version number fits either and their answers can
    // be compared directly.
    const auto held = inPlace.Version();
    c.edit(items, inPlace);
    carried.Carry(first, items, keyOf);
    enc.calls = 0;
    EXPECT_EQ(*inPlace.Text(items, std::ref(enc)), fresh(items));
    EXPECT_EQ(enc.calls, c.encoded);
    ASSERT_TRUE(carried.Text(items, std::ref(enc)));
    auto a = inPlace.ChangesSince(held, items, keyOf);
    auto b = carried.ChangesSince(held, items, keyOf);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(changedKeys(*a), changedKeys(*b));
    EXPECT_EQ(a->removed, b->removed);
    EXPECT_EQ(a->reordered, b->reordered);
    EXPECT_EQ(a->keys, b->keys);
  }
}

}  // namespace
}  // namespace corvane::app
