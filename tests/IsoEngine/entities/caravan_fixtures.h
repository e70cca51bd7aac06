#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Data/CatalogueLoader.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"

namespace q2::testing {

// Catalogue rows made for the caravan tests, item type = goods row. The shipped catalogue
// comes back after each test.
enum FixtureItem {
    can20 = 900, // 20 L container of 4.5 kg
    can10 = 901, // 10 L, 2.5 kg
    can5 = 902, // 5 L, 1.5 kg
    mealA = 903, // 3640 kcal a kg
    mealB = 904, // 3200 kcal a kg
    loaf = 905, // 500 kcal a piece, not divisible
    generator = 906, // makes 1000 of electricity
    lathe = 907, // uses 550, makes one part a day
    part = 908,
    press = 909, // uses 100 and a bale a day, makes one part
    bale = 910,
};

class CaravanTest : public ::testing::Test {
protected:
    void SetUp() override {
        container(can20, 20, 4.5);
        container(can10, 10, 2.5);
        container(can5, 5, 1.5);
        food(mealA, 3640, true);
        food(mealB, 3200, true);
        food(loaf, 500, false);
        GoodsType g;
        g.name = 1;
        g.weight = 10;
        g.price = 100;
        g.device = true;
        g.electricityProduction = 1000;
        add(generator, g);
        g.electricityProduction = catalogueUnset;
        g.electricityConsumption = 550;
        g.production = {{part, 1}};
        add(lathe, g);
        g.electricityConsumption = 100;
        g.consumption = {{bale, 1}};
        add(press, g);
        GoodsType plain;
        plain.name = 1;
        plain.weight = 1;
        add(part, plain);
        add(bale, plain);
    }
    void TearDown() override { CatalogueLoader::reload(); }

    static void add(int type, const GoodsType& row) {
        Item::setGood(type, row);
        Item::setItem(type, 1, type);
    }
    static void container(int type, double volume, double weight) {
        GoodsType g;
        g.name = 1;
        g.weight = weight;
        g.price = 10;
        g.liquidsContainer = true;
        g.volume = volume;
        add(type, g);
    }
    static void food(int type, double calories, bool divisible) {
        GoodsType g;
        g.name = 1;
        g.unit = divisible ? "Kg" : "";
        g.weight = 1;
        g.price = 10;
        g.divisible = divisible;
        g.food = true;
        g.calories = calories;
        add(type, g);
    }

    // A person of a category whose daily calorie need is exactly `calories`.
    static std::shared_ptr<Character> person(int category, double calories = 2500) {
        CharacterSettings s;
        s.category = category;
        auto p = std::make_shared<Character>(s);
        p->age = 0;
        p->Height = 0;
        p->idealWeight = (calories / 1.2 - 66) / 13.7;
        return p;
    }
};

} // namespace q2::testing
