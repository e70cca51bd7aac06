#pragma once

// The category codes of people, items, weapon kinds, transport units and caravans. Saves and
// content files hold these very numbers, so they are plain integers and never renumbered.
namespace q2 {

// `category` of a Character.
namespace PersonCategory {
inline constexpr int volunteer = 1;
inline constexpr int mercenary = 2;
inline constexpr int prisoner = 3;
inline constexpr int slave = 4;
inline constexpr int other = 5;
// The first four, dismissed or released but still travelling along.
inline constexpr int leavingVolunteer = 6;
inline constexpr int leavingMercenary = 7;
inline constexpr int leavingPrisoner = 8;
inline constexpr int leavingSlave = 9;
// Someone the story places in a caravan.
inline constexpr int storyCharacter = 10;
} // namespace PersonCategory

// `category` of an item type's catalogue entry.
namespace ItemCategory {
inline constexpr int none = 0;
inline constexpr int goods = 1;
inline constexpr int weapon = 2;
inline constexpr int ammo = 3;
inline constexpr int attachment = 4;
inline constexpr int armor = 5;
} // namespace ItemCategory

// Item types the game's own rules name: the supplies every caravan reckons with.
namespace ItemType {
inline constexpr int water = 1;
inline constexpr int forage = 62;
inline constexpr int fuel = 64;
inline constexpr int lubricant = 79;
// Both aboard, the player's caravan takes a position fix once a day.
inline constexpr int sextant = 172;
inline constexpr int compass = 191;
} // namespace ItemType

// `category` of a WeaponType: how a weapon is used.
namespace WeaponCategory {
inline constexpr int unarmed = 0;
inline constexpr int melee = 1;
inline constexpr int firearm = 2;
inline constexpr int launcher = 3;
inline constexpr int flamethrower = 4;
inline constexpr int thrown = 5;
} // namespace WeaponCategory

// `category` of a TransportUnit's type.
namespace TransportCategory {
inline constexpr int animal = 1;
inline constexpr int cart = 2;
inline constexpr int vehicle = 3;
} // namespace TransportCategory

// `category` of a Caravan.
namespace CaravanCategory {
inline constexpr int player = 0;
inline constexpr int randomGroup = 1;
inline constexpr int retreating = 2;
inline constexpr int storyGoingHome = 3;
inline constexpr int storyMission = 4;
inline constexpr int route = 5;
} // namespace CaravanCategory

} // namespace q2
