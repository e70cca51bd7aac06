/*
 * Reduces a person, an item stack or a transport unit to one record for a picture list. Figures
 * are copied at the call, but the picture is a callback that goes back to the original object
 * through a raw pointer, so that object must stay alive and in place while the callback can run.
 */
#include "IsoEngine/entities/ListCardFacts.h"

#include "Data/Categories.h"

#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "platform/display/Bitmap.h"

namespace q2 {

ListCardFacts listCardFacts(const Character& person) {
    ListCardFacts f;
    f.kind = ListCardFacts::Kind::person;
    f.category = person.category;
    // The portrait the person keeps: drawing a new one for every card of every refill costs
    // some twenty milliseconds a card. Keeping it is no change the person could notice.
    f.picture = [p = const_cast<Character*>(&person)] {
        return std::make_shared<rt::Bitmap>(p->keptPortraitPixels(), true);
    };
    // A maximum of zero or less gives a share of 0, which avoids dividing by zero.
    f.healthShare = person.maxHP() > 0 ? person.HP() / person.maxHP() : 0;
    f.eyeDamage = person.eyeDamage;
    f.armDamage = person.armDamage;
    f.legDamage = person.legDamage;
    f.studyTime = person.studyTime;
    f.startedStudying = person.startedStudying;
    return f;
}

ListCardFacts listCardFacts(const Item& stack) {
    ListCardFacts f;
    f.kind = ListCardFacts::Kind::item;
    f.category = stack.category();
    f.type = stack.type;
    f.amount = stack.amount();
    f.inUse = stack.inUse;
    // Null for weapons, ammunition, armour and types without a row, whose cards keep the default
    // flags.
    if (const GoodsType* row = stack.itemData().goods) {
        f.firstAidKit = row->firstAidKit;
        f.food = row->food;
        f.device = row->device;
        f.liquid = row->liquid;
        f.liquidsContainer = row->liquidsContainer;
        f.market = row->market;
    }
    f.tool = stack.tool();
    f.picture = [s = &stack] { return s->picture(); };
    return f;
}

ListCardFacts listCardFacts(const TransportUnit& unit) {
    ListCardFacts f;
    f.kind = ListCardFacts::Kind::transport;
    f.category = unit.category();
    f.male = unit.gender == 1;
    // An animal is judged by its cart, a cart by what it is attached to; other categories give
    // false.
    f.hitched = f.category == TransportCategory::animal
                    ? unit.cart != nullptr
                    : f.category == TransportCategory::cart && unit.attachedTo != nullptr;
    f.picture = [u = &unit] { return u->picture(); };
    return f;
}

} // namespace q2
