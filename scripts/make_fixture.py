#!/usr/bin/env python3
"""Writes the stand-in page's data set, resources/standins/page/fixture.js, and
its street-level coverage, resources/standins/page/panoramas.js.

Fictional places in London: invented neighbourhoods, streets and businesses
laid over real coordinates, so searches, details, nearby searches, directions
and street-level checks answered by the stand-in page look like a real city
without naming a real business. The coverage has a file of its own because
the panorama view's stand-in service reads it too: the page's "available
here" and the view's moves then come from one source. Phone numbers are in the +44 20 7946 0xxx
range kept for drama, websites are example.com subdomains.

Deterministic: the same seed gives the same file byte for byte. Only the
standard library.

    python3 scripts/make_fixture.py [output file [coverage file]]
"""

import json
import math
import os
import random
import re
import sys

SEED = 20150601
ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
OUTPUT = os.path.join(ROOT, "resources", "standins", "page", "fixture.js")
PANORAMA_OUTPUT = os.path.join(ROOT, "resources", "standins", "page", "panoramas.js")

# (name, postal district, latitude, longitude): real coordinates, invented names.
NEIGHBOURHOODS = [
    ("Brindle Cross", "EC1", 51.5235, -0.1040),
    ("Hollowmere", "NW1", 51.5390, -0.1425),
    ("Kestrel Wharf", "E14", 51.5050, -0.0230),
    ("Marlow Fields", "SW6", 51.4790, -0.1950),
    ("Saffron Hythe", "SE1", 51.5010, -0.0900),
    ("Tallow Bank", "WC2", 51.5130, -0.1300),
    ("Wickham Green", "W11", 51.5150, -0.1950),
    ("Quillgate", "E8", 51.5450, -0.0560),
    ("Ashby Reach", "SW9", 51.4650, -0.1150),
    ("Fernhollow", "SW7", 51.4980, -0.1650),
]

STREET_FIRST = [
    "Larkspur", "Cobbler", "Tanner", "Juniper", "Mercer", "Lantern", "Willow", "Gilder", "Harrow", "Foundry",
    "Pennant", "Rook", "Sable", "Thistle", "Vellum", "Wren", "Alder", "Bramble", "Chandler", "Dovecote",
    "Ember", "Flax", "Garnet", "Hatter", "Ivory", "Jasper", "Kiln", "Linden", "Millwright", "Nettle",
    "Orchard", "Pewter", "Quarry", "Rushmore", "Saddler", "Tinker", "Umber", "Vintner", "Weaver", "Yarrow",
    "Copperfield", "Bellfounder", "Ropemaker", "Starling", "Heronsgate", "Marigold", "Ferrier", "Glover",
    "Cooper", "Fletcher", "Lamplighter", "Candlewick", "Drover", "Thatcher", "Barrow", "Cresset", "Osier",
    "Mallow", "Pargeter", "Skinner",
]
STREET_LAST = ["Lane", "Street", "Row", "Road", "Walk", "Place", "Mews", "Yard", "Terrace", "Gardens",
               "Court", "Hill"]
STREETS_PER_NEIGHBOURHOOD = 6

SURNAMES = ["Ashworth", "Bellamy", "Calloway", "Dunmore", "Everly", "Fairbairn", "Greaves", "Holloway",
            "Ingram", "Jessop", "Kettering", "Lindqvist", "Moreland", "Nightingale", "Okafor", "Pemberton",
            "Quinlan", "Radcliffe", "Sorensen", "Thackeray", "Underhill", "Varga", "Whitlock", "Yardley",
            "Achebe", "Brannigan", "Castellano", "Delacroix", "Esposito", "Fenwick"]
ADJECTIVES = ["Copper", "Velvet", "Amber", "Crooked", "Little", "Golden", "Hidden", "Silver", "Rustic",
              "Blue", "Painted", "Sleepy", "Wandering", "Merry", "Lucky", "Gentle", "Scarlet", "Humble",
              "Brass", "Green"]
NOUNS = ["Kettle", "Teapot", "Bean", "Spoon", "Cup", "Lark", "Sparrow", "Lantern", "Mill", "Pantry", "Quill",
         "Biscuit", "Anchor", "Compass", "Thimble", "Acorn", "Fern", "Otter", "Magpie", "Pebble"]
ANIMALS = ["Fox", "Hare", "Stag", "Swan", "Badger", "Raven", "Heron", "Otter", "Falcon", "Wolf", "Owl",
           "Hound"]
TRATTORIE = ["Lucciola", "Girasole", "Ponticello", "Nocciola"]
BISTROS = ["Marguerite", "Lumière", "Coquille", "Barbotine"]
OBJECTS = ["Lantern", "Anchor", "Crown", "Barrel", "Bell", "Compass", "Feather", "Key", "Tankard", "Harp"]
FIRST_NAMES = ["Priya", "Tom", "Amara", "Jonas", "Chloe", "Mateusz", "Aisha", "Ben", "Lucia", "Hamish",
               "Yuki", "Olu", "Freya", "Dev", "Sinead", "Marco", "Ingrid", "Kwame", "Rosa", "Felix"]
BANKS = ["Thameside Bank", "Crown & Anchor Bank", "Northgate Savings"]
FLOWERS = ["Poppy", "Thistle", "Bluebell", "Peony", "Foxglove", "Primrose", "Heather", "Clover"]
TOPICS = ["Clockwork", "River Trades", "Printing", "Lost Umbrellas", "Maps & Charts", "Toys & Games",
          "Street Signs", "Tea", "Gaslight", "Shipbuilding"]
SAINTS = ["Alban", "Bride", "Cuthbert", "Dunstan", "Etheldreda", "Giles", "Margaret", "Olave"]

# Search words beyond the type names themselves, so "hotel", "pub" or "tube" find their places.
TYPE_WORDS = {
    "lodging": ["hotel", "hotels", "inn", "accommodation", "stay"],
    "restaurant": ["food", "dinner", "lunch", "eat"],
    "cafe": ["coffee", "cafe", "tea", "breakfast"],
    "bar": ["pub", "pubs", "drinks", "beer"],
    "meal_takeaway": ["takeaway", "takeout"],
    "grocery_or_supermarket": ["supermarket", "grocery", "groceries"],
    "liquor_store": ["off licence", "wine"],
    "laundry": ["launderette", "laundrette", "dry cleaning"],
    "atm": ["cash", "cashpoint", "cash machine"],
    "bank": ["bank"],
    "pharmacy": ["chemist", "chemists"],
    "hospital": ["hospital", "a&e"],
    "police": ["police"],
    "gas_station": ["petrol", "fuel", "gas"],
    "post_office": ["post"],
    "parking": ["car park", "parking"],
    "car_repair": ["mechanic", "garage"],
    "car_wash": ["car wash"],
    "train_station": ["rail", "train", "trains"],
    "subway_station": ["tube", "underground", "subway", "metro"],
    "bus_station": ["bus", "buses", "coach"],
    "taxi_stand": ["taxi", "cab"],
    "airport": ["airport", "flights"],
    "movie_theater": ["cinema", "films", "movies"],
    "park": ["park", "garden", "green"],
    "bowling_alley": ["bowling"],
    "casino": ["casino"],
    "shopping_mall": ["shopping", "mall", "shops"],
    "gym": ["fitness", "gym"],
    "library": ["library", "books"],
    "zoo": ["zoo", "animals"],
    "veterinary_care": ["vet", "vets", "veterinary"],
    "electrician": ["electrician"],
    "locksmith": ["locksmith", "keys"],
    "florist": ["flowers", "florist"],
    "travel_agency": ["travel", "holidays"],
    "museum": ["museum", "exhibition"],
    "bakery": ["bread", "cakes", "bakery"],
    "book_store": ["books", "bookshop"],
    "art_gallery": ["art", "gallery"],
    "church": ["church"],
}

# type: (count, extra types)
TYPES = {
    "lodging": (18, []),
    "restaurant": (36, ["food"]),
    "cafe": (30, ["food"]),
    "bar": (26, []),
    "meal_takeaway": (10, ["restaurant", "food"]),
    "grocery_or_supermarket": (8, ["food", "store"]),
    "liquor_store": (4, ["store"]),
    "laundry": (4, []),
    "atm": (10, ["finance"]),
    "bank": (6, ["finance"]),
    "pharmacy": (8, ["health", "store"]),
    "hospital": (3, ["health"]),
    "police": (3, []),
    "gas_station": (4, []),
    "post_office": (4, ["finance"]),
    "parking": (6, []),
    "car_repair": (3, []),
    "car_wash": (3, []),
    "train_station": (5, ["transit_station"]),
    "subway_station": (10, ["transit_station"]),
    "bus_station": (5, ["transit_station"]),
    "taxi_stand": (3, []),
    "airport": (1, []),
    "movie_theater": (4, []),
    "park": (8, []),
    "bowling_alley": (3, []),
    "casino": (3, []),
    "shopping_mall": (3, []),
    "gym": (6, ["health"]),
    "library": (4, []),
    "zoo": (1, []),
    "veterinary_care": (3, []),
    "electrician": (3, []),
    "locksmith": (3, []),
    "florist": (4, ["store"]),
    "travel_agency": (3, []),
    "museum": (8, []),
    "bakery": (6, ["food", "store"]),
    "book_store": (5, ["store"]),
    "art_gallery": (4, []),
    "church": (4, ["place_of_worship"]),
}

# Where stations stand: one underground station per neighbourhood, rail and bus stations in some.
TRAIN_HOODS = ["Marlow Fields", "Fernhollow", "Saffron Hythe", "Kestrel Wharf", "Quillgate"]
BUS_HOODS = ["Ashby Reach", "Hollowmere", "Tallow Bank", "Wickham Green", "Quillgate"]

COMPANIES = [
    {"name": "Capital Metro", "url": "http://capital-metro.example.com/"},
    {"name": "Riverside Rail", "url": "http://riverside-rail.example.com/"},
    {"name": "Thamesway Buses", "url": "http://thamesway-buses.example.com/"},
]

# (name, short name, vehicle, company, minutes between departures, km/h, neighbourhoods in order)
LINES = [
    ("Heron Line", None, "SUBWAY", 0, 4, 32,
     ["Wickham Green", "Fernhollow", "Tallow Bank", "Brindle Cross", "Quillgate"]),
    ("Kingfisher Line", None, "SUBWAY", 0, 5, 30,
     ["Hollowmere", "Tallow Bank", "Saffron Hythe", "Kestrel Wharf"]),
    ("Lamplight Line", None, "SUBWAY", 0, 6, 30,
     ["Marlow Fields", "Fernhollow", "Hollowmere", "Brindle Cross", "Ashby Reach"]),
    ("Riverside Rail", None, "RAIL", 1, 12, 40,
     ["Marlow Fields", "Fernhollow", "Saffron Hythe", "Kestrel Wharf", "Quillgate"]),
    ("Marlow Fields - Quillgate", "114", "BUS", 2, 8, 14,
     ["Marlow Fields", "Fernhollow", "Wickham Green", "Hollowmere", "Quillgate"]),
    ("Ashby Reach - Quillgate", "207", "BUS", 2, 10, 13,
     ["Ashby Reach", "Saffron Hythe", "Tallow Bank", "Brindle Cross", "Quillgate"]),
    ("Ashby Reach - Hollowmere", "356", "BUS", 2, 9, 14,
     ["Ashby Reach", "Marlow Fields", "Fernhollow", "Tallow Bank", "Hollowmere"]),
]

# Neighbourhoods with street-level imagery: a rectangle around each centre,
# with a panorama every PANORAMA_STEP degrees (about 50 m each way in London).
PANORAMA_HOODS = ["Tallow Bank", "Brindle Cross", "Saffron Hythe", "Wickham Green", "Kestrel Wharf"]
PANORAMA_STEP = {"lat": 0.00045, "lng": 0.0007}

ALL_DAY_TYPES = {"atm", "hospital", "police", "taxi_stand", "parking", "airport", "lodging"}
NO_CONTACT_TYPES = {"atm", "parking", "taxi_stand", "park"}
BOUNDED_TYPES = {"park": 350, "airport": 1200, "zoo": 300, "hospital": 180, "shopping_mall": 160,
                 "train_station": 150, "museum": 90}

REVIEW_OPENERS = ["Lovely spot", "Decent enough", "Really pleasant visit", "Not bad at all", "A bit mixed",
                  "Wonderful surprise", "Solid choice", "Would come back"]
REVIEW_BODIES = {
    "food": ["the food was fresh and came quickly", "portions were generous and the staff friendly",
             "fish &amp; chips were the best on the street", "a little pricey but the flavours were worth it",
             "service was slow on a busy evening"],
    "lodging": ["the room was quiet and spotless", "breakfast was included and plentiful",
                "reception sorted out a late check-in without fuss", "the lift was out of order all weekend"],
    "other": ["staff were helpful and patient", "easy to find and well kept", "queues were long at lunchtime",
              "everything we needed in one place", "opening hours suit commuters"],
}
ASPECTS = {
    "food": ["food", "service", "decor", "overall"],
    "lodging": ["quality", "service", "facilities", "overall"],
    "other": ["quality", "service", "appeal", "overall"],
}
DAY_NAMES = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"]
REVIEW_EPOCH = 1420070400  # 1 January 2015

ALPHANUMERIC = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
METRES_PER_DEGREE = 111320.0


def offset(lat, lng, north_m, east_m):
    return (lat + north_m / METRES_PER_DEGREE,
            lng + east_m / (METRES_PER_DEGREE * math.cos(math.radians(lat))))


def r6(value):
    return round(value, 6)


def slug(text):
    letters = "".join(c.lower() if c.isalnum() and c.isascii() else "-" for c in text)
    return "-".join(part for part in letters.split("-") if part)


def token(rng, prefix, length):
    return prefix + "".join(rng.choice(ALPHANUMERIC) for _ in range(length))


class Generator:
    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.titles = set()
        self.keys = set()
        self.phones = list(range(1000))
        self.rng.shuffle(self.phones)
        self.hoods = []
        self.streets = []
        self.places = []

    def unique_key(self, prefix, length):
        while True:
            key = token(self.rng, prefix, length)
            if key not in self.keys:
                self.keys.add(key)
                return key

    def make_streets(self):
        first_names = list(STREET_FIRST)
        self.rng.shuffle(first_names)
        used = set()
        for name, district, lat, lng in NEIGHBOURHOODS:
            hood = {"name": name, "district": district, "lat": lat, "lng": lng, "streets": []}
            self.hoods.append(hood)
            for _ in range(STREETS_PER_NEIGHBOURHOOD):
                while True:
                    street_name = first_names.pop() if first_names else self.rng.choice(STREET_FIRST)
                    street_name += " " + self.rng.choice(STREET_LAST)
                    if street_name not in used:
                        used.add(street_name)
                        break
                c_lat, c_lng = offset(lat, lng, self.rng.uniform(-550, 550), self.rng.uniform(-650, 650))
                angle = self.rng.uniform(0, math.pi)
                half = self.rng.uniform(200, 450)
                a = offset(c_lat, c_lng, half * math.cos(angle), half * math.sin(angle))
                b = offset(c_lat, c_lng, -half * math.cos(angle), -half * math.sin(angle))
                street = {"name": street_name, "hood": name, "district": district,
                          "a": [r6(a[0]), r6(a[1])], "b": [r6(b[0]), r6(b[1])]}
                hood["streets"].append(street)
                self.streets.append(street)

    def hood(self, name):
        return next(h for h in self.hoods if h["name"] == name)

    def title_for(self, place_type, hood, street):
        rng = self.rng
        h = hood["name"]
        s = street["name"]
        choices = {
            "cafe": [lambda: f"The {rng.choice(ADJECTIVES)} {rng.choice(NOUNS)} Café",
                     lambda: f"{rng.choice(NOUNS)} & {rng.choice(NOUNS)} Coffee",
                     lambda: f"{h} Coffee House"],
            "restaurant": [lambda: f"{rng.choice(SURNAMES)}'s Kitchen",
                           lambda: f"The {rng.choice(ADJECTIVES)} {rng.choice(NOUNS)}",
                           lambda: f"Trattoria {rng.choice(TRATTORIE)}",
                           lambda: f"{rng.choice(['Saffron', 'Tamarind', 'Cardamom', 'Sumac'])} House",
                           lambda: f"Bistro {rng.choice(BISTROS)}"],
            "bar": [lambda: f"The {rng.choice(ANIMALS)} & {rng.choice(OBJECTS)}",
                    lambda: f"The {rng.choice(ADJECTIVES)} {rng.choice(ANIMALS)}",
                    lambda: f"{rng.choice(NOUNS)} Bar"],
            "lodging": [lambda: f"The {rng.choice(SURNAMES)} Hotel", lambda: f"{h} House Hotel",
                        lambda: f"The {rng.choice(ADJECTIVES)} {rng.choice(NOUNS)} Inn",
                        lambda: f"{s.split()[0]} Lodge"],
            "meal_takeaway": [lambda: f"{rng.choice(SURNAMES)}'s Fish Bar", lambda: f"{h} Noodle Box",
                              lambda: f"Golden {rng.choice(NOUNS)} Takeaway"],
            "grocery_or_supermarket": [lambda: f"{h} Fresh Market",
                                       lambda: f"{rng.choice(SURNAMES)} & Sons Grocers"],
            "liquor_store": [lambda: f"{h} Wine Cellar", lambda: f"The {rng.choice(ADJECTIVES)} Bottle"],
            "laundry": [lambda: f"{s.split()[0]} Launderette"],
            "atm": [lambda: f"Cash Machine, {rng.choice(BANKS)} ({s})"],
            "bank": [lambda: f"{rng.choice(BANKS)}, {h}"],
            "pharmacy": [lambda: f"{h} Pharmacy", lambda: f"{rng.choice(SURNAMES)} Chemists"],
            "hospital": [lambda: f"{h} General Hospital"],
            "police": [lambda: f"{h} Police Station"],
            "gas_station": [lambda: f"{rng.choice(['Meridian Fuel', 'Kestrel Petrol'])} {s}"],
            "post_office": [lambda: f"{h} Post Office"],
            "parking": [lambda: f"{s} Car Park"],
            "car_repair": [lambda: f"{rng.choice(SURNAMES)} Motors"],
            "car_wash": [lambda: f"{h} Hand Car Wash"],
            "train_station": [lambda: f"{h} Rail Station"],
            "subway_station": [lambda: f"{h} Underground Station"],
            "bus_station": [lambda: f"{h} Bus Station"],
            "taxi_stand": [lambda: f"{s} Taxi Rank"],
            "airport": [lambda: f"{h} City Airport"],
            "movie_theater": [lambda: f"The {rng.choice(ADJECTIVES)} Picturehouse", lambda: f"{h} Cinema"],
            "park": [lambda: f"{rng.choice(SURNAMES)} Gardens", lambda: f"{h} Common",
                     lambda: f"{rng.choice(NOUNS)} Park"],
            "bowling_alley": [lambda: f"{h} Lanes"],
            "casino": [lambda: f"The {rng.choice(ADJECTIVES)} Crown Casino"],
            "shopping_mall": [lambda: f"{h} Arcade"],
            "gym": [lambda: f"{h} Fitness", lambda: f"{rng.choice(ADJECTIVES)} Iron Gym"],
            "library": [lambda: f"{h} Library"],
            "zoo": [lambda: f"{h} City Farm & Zoo"],
            "veterinary_care": [lambda: f"{h} Veterinary Surgery"],
            "electrician": [lambda: f"{rng.choice(SURNAMES)} Electrical"],
            "locksmith": [lambda: f"{h} Locksmiths"],
            "florist": [lambda: f"{rng.choice(FLOWERS)} & {rng.choice(FLOWERS)} Florist"],
            "travel_agency": [lambda: f"{rng.choice(ADJECTIVES)} Horizons Travel"],
            "museum": [lambda: f"Museum of {rng.choice(TOPICS)}"],
            "bakery": [lambda: f"{rng.choice(SURNAMES)}'s Bakery"],
            "book_store": [lambda: f"{rng.choice(ADJECTIVES)} Page Books"],
            "art_gallery": [lambda: f"The {rng.choice(SURNAMES)} Gallery"],
            "church": [lambda: f"St {rng.choice(SAINTS)}'s Church"],
        }[place_type]
        for _ in range(50):
            title = rng.choice(choices)()
            if title not in self.titles:
                self.titles.add(title)
                return title
        return None

    def hood_for(self, place_type, index):
        if place_type == "subway_station":
            return self.hoods[index % len(self.hoods)]
        if place_type == "train_station":
            return self.hood(TRAIN_HOODS[index % len(TRAIN_HOODS)])
        if place_type == "bus_station":
            return self.hood(BUS_HOODS[index % len(BUS_HOODS)])
        if place_type == "airport":
            return self.hood("Kestrel Wharf")
        return self.rng.choice(self.hoods)

    def position_for(self, place_type, hood, street):
        if place_type.endswith("_station"):
            # Stations stand close to the neighbourhood's centre, where the lines meet.
            return offset(hood["lat"], hood["lng"], self.rng.uniform(-120, 120), self.rng.uniform(-120, 120))
        if place_type == "airport":
            return offset(hood["lat"], hood["lng"], -300, 2600)
        t = self.rng.random()
        lat = street["a"][0] + (street["b"][0] - street["a"][0]) * t
        lng = street["a"][1] + (street["b"][1] - street["a"][1]) * t
        return offset(lat, lng, self.rng.uniform(-12, 12), self.rng.uniform(-12, 12))

    def opening_hours(self, place_type):
        rng = self.rng
        if place_type in ALL_DAY_TYPES or (place_type == "gas_station" and rng.random() < 0.5):
            return {"periods": [{"open": {"day": 0, "time": "0000"}}]}

        def daily(days, open_time, close_time):
            periods = []
            for day in days:
                close_day = day if close_time > open_time else (day + 1) % 7
                periods.append({"open": {"day": day, "time": open_time},
                                "close": {"day": close_day, "time": close_time}})
            return periods

        if place_type == "cafe":
            periods = (daily(range(1, 6), "0700", "1800") + daily([6], "0800", "1800") +
                       daily([0], "0900", "1600"))
        elif place_type in ("restaurant", "meal_takeaway"):
            if rng.random() < 0.5:
                periods = daily(range(2, 7), "1200", "1430") + daily(range(2, 7), "1800", "2230") + \
                    daily([0], "1200", "1600")
            else:
                periods = daily(range(0, 7), "1130", "2300")
        elif place_type == "bar":
            periods = (daily(range(1, 5), "1200", "2300") + daily([5, 6], "1200", "0100") +
                       daily([0], "1200", "2230"))
        elif place_type in ("park", "zoo"):
            periods = daily(range(0, 7), "0730", "2100")
        elif place_type in ("museum", "art_gallery"):
            periods = daily([0, 1, 2, 3, 4, 6], "1000", "1730") + daily([5], "1000", "2100")
        elif place_type in ("train_station", "subway_station", "bus_station"):
            periods = daily(range(0, 7), "0500", "0030")
        else:
            periods = daily(range(1, 7), "0900", "1730")
        periods.sort(key=lambda p: (p["open"]["day"], p["open"]["time"]))
        return {"periods": periods}

    def reviews(self, place_type, rating):
        rng = self.rng
        kind = "food" if place_type in ("cafe", "restaurant", "bar", "meal_takeaway", "bakery") else \
            "lodging" if place_type == "lodging" else "other"
        reviews = []
        for _ in range(rng.choice([0, 1, 2, 2, 3, 3])):
            stars = max(1, min(5, round(rating + rng.uniform(-1.5, 1.0))))
            review = {
                "author_name": f"{rng.choice(FIRST_NAMES)} {rng.choice('ABCDEFGHJKLMNPRSTW')}.",
                "rating": stars,
                "text": f"{rng.choice(REVIEW_OPENERS)}: {rng.choice(REVIEW_BODIES[kind])}.",
                "time": REVIEW_EPOCH + rng.randrange(0, 150 * 86400),
                "language": "en",
            }
            if rng.random() < 0.9:
                review["aspects"] = [{"type": t, "rating": rng.randint(0, 3)}
                                     for t in rng.sample(ASPECTS[kind], rng.randint(1, 3))]
            reviews.append(review)
        return reviews

    def make_place(self, place_type, extra_types, index):
        rng = self.rng
        title = None
        while title is None:
            hood = self.hood_for(place_type, index)
            street = rng.choice(hood["streets"])
            if place_type == "cafe" and index == 0:
                title = "The Copper Kettle Café"
                self.titles.add(title)
            else:
                title = self.title_for(place_type, hood, street)
        lat, lng = self.position_for(place_type, hood, street)
        place = {
            "key": self.unique_key("WFP", 20),
            "title": title,
            "address": f"{rng.randint(1, 180)} {street['name']}, London {hood['district']}",
            "street": street["name"],
            "hood": hood["name"],
            "lat": r6(lat),
            "lng": r6(lng),
            "types": [place_type] + extra_types + ["point_of_interest", "establishment"],
        }
        if place_type in BOUNDED_TYPES:
            half = BOUNDED_TYPES[place_type]
            sw = offset(lat, lng, -half, -half * 1.3)
            ne = offset(lat, lng, half, half * 1.3)
            place["bounds"] = [r6(sw[0]), r6(sw[1]), r6(ne[0]), r6(ne[1])]
        if place_type not in NO_CONTACT_TYPES:
            place["phone"] = f"+44 20 7946 0{self.phones.pop():03d}"
            if rng.random() < 0.75:
                place["website"] = f"http://{slug(title)}.example.com/"
        place["cid"] = str(rng.randrange(10 ** 18, 10 ** 19))
        if place_type not in ("atm", "taxi_stand") and rng.random() < 0.85:
            rating = round(rng.uniform(2.8, 4.9), 1)
            place["rating"] = rating
            place["reviews"] = self.reviews(place_type, rating)
        if rng.random() < 0.88:
            place["hours"] = hours_codes(self.opening_hours(place_type))
        place["photos"] = [{"photo_reference": token(rng, "WPH", 24),
                            "width": rng.choice([800, 1024, 1200]), "height": rng.choice([600, 768, 900])}
                           for _ in range(rng.choice([0, 1, 2, 3, 4]))]
        return place

    def make_places(self):
        for place_type, (count, extra_types) in TYPES.items():
            for index in range(count):
                self.places.append(self.make_place(place_type, extra_types, index))
        self.places.sort(key=lambda p: p["key"])

    def station(self, hood_name, vehicle):
        place_type = {"SUBWAY": "subway_station", "RAIL": "train_station"}[vehicle]
        for place in self.places:
            if place["hood"] == hood_name and place["types"][0] == place_type:
                return {"name": place["title"], "lat": place["lat"], "lng": place["lng"], "key": place["key"]}
        raise RuntimeError(f"no {place_type} in {hood_name}")

    def bus_stops(self, hood_name):
        hood = self.hood(hood_name)
        stops = []
        for letter, street in zip("AB", hood["streets"][:2]):
            lat = (street["a"][0] + street["b"][0]) / 2
            lng = (street["a"][1] + street["b"][1]) / 2
            stops.append({"name": f"{street['name']} (Stop {letter})", "lat": r6(lat), "lng": r6(lng)})
        return stops

    def make_lines(self):
        lines = []
        for name, short_name, vehicle, company, headway, speed, hoods in LINES:
            stops = []
            for hood_name in hoods:
                if vehicle == "BUS":
                    stops.extend(self.bus_stops(hood_name))
                else:
                    stops.append(self.station(hood_name, vehicle))
            line = {"name": name, "vehicle": vehicle, "company": company, "headwayMinutes": headway,
                    "speedKmh": speed, "stops": stops}
            if short_name:
                line["shortName"] = short_name
            lines.append(line)
        return lines

    def make_panoramas(self):
        areas = []
        for hood_name in PANORAMA_HOODS:
            hood = self.hood(hood_name)
            sw = offset(hood["lat"], hood["lng"], -450, -600)
            ne = offset(hood["lat"], hood["lng"], 450, 600)
            areas.append({"id": slug(hood_name), "bounds": [r6(sw[0]), r6(sw[1]), r6(ne[0]), r6(ne[1])]})
        return areas


# The page's own word folding (util.js, WayfelPage.fold and WayfelPage.words),
# so that the search index can be written into the fixture instead of being
# built by the page at every load. A test checks the two agree for every place.
# The index is kept as text (WayfelPage.wordIndex), which the page reads far
# faster than arrays of words.
FOLDS = [("[àáâä]", "a"), ("[èéêë]", "e"), ("[ìíîï]", "i"), ("[òóôö]", "o"), ("[ùúûü]", "u"),
         ("ç", "c"), ("ñ", "n"), ("['’]", ""), ("&", " and ")]


def words(text):
    folded = str(text).lower()
    for pattern, replacement in FOLDS:
        folded = re.sub(pattern, replacement, folded)
    return [w for w in re.split("[^a-z0-9]+", folded) if w]


def hours_codes(hours):
    """Opening periods as the page's WayfelPage.openingHours reads them back: the opening day
    and time, then the closing day and time when there is one ("107001800", "00000")."""
    return [f"{p['open']['day']}{p['open']['time']}" +
            (f"{p['close']['day']}{p['close']['time']}" if "close" in p else "") for p in hours["periods"]]


def midpoint(street):
    """Halfway along the street, worked out as the page's WayfelPage.interpolate does."""
    a, b = street["a"], street["b"]
    return {"lat": a[0] + (b[0] - a[0]) * 0.5, "lng": a[1] + (b[1] - a[1]) * 0.5}


def word_index(found):
    """The page's word index (WayfelPage.wordIndex): each word after one space."""
    return "".join(" " + w for w in found)


def index_words(places, type_words):
    """Each place's word indexes for search: its title, its address, and its types with their extra words."""
    for place in places:
        place["titleIndex"] = word_index(words(place["title"]))
        place["addressIndex"] = word_index(words(place["address"]))
        found = []
        for place_type in place["types"]:
            found += words(place_type.replace("_", " "))
            for extra in type_words.get(place_type, []):
                found += words(extra)
        place["typeIndex"] = word_index(found)


def dump(data):
    """The data as one assignment of JSON text, in ASCII (other characters as
    \\u escapes) and with no comment before it: JavaScriptCore reads a script
    of that shape with its JSON parser, the one JSON.parse uses, instead of
    compiling it, and keeps an ASCII script in one byte per character. An
    object literal it must compile, or JSON.parse over a string literal it
    must first lex, cost several times more. One place per line keeps a
    regenerated file readable in a diff."""
    out = ["var WAYFEL_FIXTURE = {",
           '"generated": "by scripts/make_fixture.py; edit the script, not this file",']
    keys = list(data)
    for i, key in enumerate(keys):
        comma = "," if i + 1 < len(keys) else ""
        value = data[key]
        if isinstance(value, list) and value and isinstance(value[0], dict):
            out.append(f"{json.dumps(key)}: [")
            for j, item in enumerate(value):
                item_comma = "," if j + 1 < len(value) else ""
                out.append(json.dumps(item, separators=(",", ":")) + item_comma)
            out.append("]" + comma)
        else:
            text = json.dumps(value, separators=(",", ":"))
            out.append(f"{json.dumps(key)}: {text}{comma}")
    out.append("};")
    return "\n".join(out) + "\n"


def dump_panoramas(areas):
    """The coverage as one JSON value behind a single assignment, so both a
    script tag and a JSON reader can take it."""
    coverage = {"step": PANORAMA_STEP, "areas": areas}
    lines = ["// Generated by scripts/make_fixture.py; edit the script, not this file.",
             "// Street-level coverage: read by the stand-in page and by the panorama view's",
             "// stand-in service. The value assigned below is plain JSON.",
             "var WAYFEL_PANORAMAS = " + json.dumps(coverage, separators=(",", ":")).replace(
                 '"areas":[', '"areas":[\n').replace("},{", "},\n{") + ";"]
    return "\n".join(lines) + "\n"


def write(path, text):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else OUTPUT
    panorama_output = sys.argv[2] if len(sys.argv) > 2 else PANORAMA_OUTPUT
    generator = Generator(SEED)
    generator.make_streets()
    generator.make_places()
    index_words(generator.places, TYPE_WORDS)
    data = {
        "city": {"name": "London", "lat": 51.5074, "lng": -0.1278},
        "copyright": "Map data ©2015 Wayfel stand-in (fictional places)",
        "typeWords": TYPE_WORDS,
        "companies": COMPANIES,
        "hoods": [dict({k: v for k, v in h.items() if k != "streets"}, index=word_index(words(h["name"])))
                  for h in generator.hoods],
        "streets": [dict(street, mid=midpoint(street)) for street in generator.streets],
        "lines": generator.make_lines(),
        "places": generator.places,
    }
    text = dump(data)
    write(output, text)
    print(f"{output}: {len(generator.places)} places, {len(text.encode('utf-8'))} bytes")
    areas = generator.make_panoramas()
    write(panorama_output, dump_panoramas(areas))
    print(f"{panorama_output}: {len(areas)} covered areas")


if __name__ == "__main__":
    main()
