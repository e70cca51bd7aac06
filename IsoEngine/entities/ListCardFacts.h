#pragma once

#include "Interface/ListCategories.h"

namespace q2 {

class Character;
class Item;
class TransportUnit;

// What a picture-list card shows of a person, an item stack or a transport unit. The list
// finds these by the object's type (Interface/List.h): include this file wherever people,
// stacks or units are handed to a list.
ListCardFacts listCardFacts(const Character& person);
ListCardFacts listCardFacts(const Item& stack);
ListCardFacts listCardFacts(const TransportUnit& unit);

} // namespace q2
