#!/usr/bin/env python3
"""Fills a device's data folder as years of use would: recorded routes with
their fixes, alarms and bookmarks, written straight into the store the app
made on an earlier launch (its own schema, so the app opens it as its own)
and into a bookmarks file of the app's format.

    python3 scripts/fill_device.py DATA_FOLDER [routes] [fixes per route] [bookmarks] [alarms]

The defaults are 100 routes of 10,000 fixes (a store of about 60 MB), 500
bookmarks and 100 alarms. The fixes walk across London a few metres apart, a
few seconds apart, as the recorder stores them.
"""

import os
import plistlib
import sqlite3
import sys

REFERENCE_DATE = 978307200  # 1 January 2001, in seconds since 1970


def documents(data_folder):
    """The folder holding the app's store, found where the earlier launch made it."""
    for folder, _, files in os.walk(data_folder):
        if "dataStore.sqlite" in files:
            return folder
    raise SystemExit(f"fill_device: no dataStore.sqlite under {data_folder} (launch the app on it first)")


def insert(db, table, rows):
    rows = iter(rows)
    first = next(rows, None)
    if first is None:
        return
    columns = list(first)
    sql = (f'INSERT INTO "{table}" (' + ", ".join(f'"{c}"' for c in columns) + ") VALUES (" +
           ", ".join("?" for _ in columns) + ")")
    db.execute(sql, [first[c] for c in columns])
    db.executemany(sql, ([row[c] for c in columns] for row in rows))


def fill_store(path, routes, fixes, alarms):
    db = sqlite3.connect(path)
    start = 1.3e9 - REFERENCE_DATE  # a few years back, as the store's dates count
    with db:
        for r in range(routes):
            began = start + r * 86400.0
            cursor = db.execute('INSERT INTO "LXRouteTrackerRoute" ("summary", "timestamp") VALUES (?, ?)',
                                (f"Walk {r + 1}", began))
            route = cursor.lastrowid
            insert(db, "LXRouteTrackerLocation", ({
                "altitude": 20.0 + (i % 7),
                "latitude": 51.45 + 0.00005 * i + 0.0001 * r,
                "longitude": -0.2 + 0.00003 * i,
                "timestamp": began + 5.0 * i,
                "speed": 1.4,
                "course": 45.0,
                "verticalAccuracy": 8.0,
                "horizontalAccuracy": 5.0,
                "route": route,
            } for i in range(fixes)))
        insert(db, "LXAlarmFence", ({
            "active": 1,
            "centreLatitude": 51.45 + 0.002 * a,
            "centreLongitude": -0.2 + 0.003 * (a % 10),
            "identifier": str(int(start) + a),
            "message": "Time to get off",
            "radius": 100.0 + a,
            "shape": "circle",
            "singleUse": 0,
            "summary": f"Stop {a + 1}",
        } for a in range(alarms)))
    db.close()


def main():
    args = sys.argv[1:]
    if not args:
        raise SystemExit(__doc__)
    folder = documents(args[0])
    defaults = [100, 10000, 500, 100]
    routes, fixes, bookmarks, alarms = [int(a) for a in args[1:5]] + defaults[len(args[1:5]):]
    fill_store(os.path.join(folder, "dataStore.sqlite"), routes, fixes, alarms)
    places = {f"Place {b + 1}": f"{51.4 + 0.0003 * b:.6f},{-0.3 + 0.0005 * b:.6f}" for b in range(bookmarks)}
    with open(os.path.join(folder, "Bookmarks"), "wb") as out:
        plistlib.dump(places, out, fmt=plistlib.FMT_XML)
    os.chmod(os.path.join(folder, "Bookmarks"), 0o600)


if __name__ == "__main__":
    main()
