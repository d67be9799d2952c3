#!/usr/bin/env python3
"""Draws the app's simple icons into resources/images.

Most icons are white on a transparent background, 22 x 22 points, so any
tint can recolour them. A few are shown as drawn, on light backgrounds or
on the map, so they carry their own colours and sometimes their own size.
Each is written at @1x, @2x and @3x. Shapes are described in points and
sampled 4 x 4 times per pixel for smooth edges. Only the standard library:
PNGs are written by hand with zlib, so the output is the same wherever
this runs.

    python3 scripts/make_icons.py [output folder]
"""

import math
import os
import struct
import sys
import zlib

SIZE = 22
SCALES = (1, 2, 3)
SAMPLES = 4


# Shapes: functions of a point (x, y) in points, y down, true when inside.

def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, thickness):
    inner = r - thickness / 2
    outer = r + thickness / 2
    return lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= outer * outer


def polygon(*points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def line(x1, y1, x2, y2, thickness):
    """A stroke with round caps."""
    dx, dy = x2 - x1, y2 - y1
    length2 = dx * dx + dy * dy
    half = thickness / 2

    def inside(x, y):
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / length2))
        px, py = x1 + t * dx - x, y1 + t * dy - y
        return px * px + py * py <= half * half
    return inside


def rect(x, y, w, h):
    return lambda px, py: x <= px <= x + w and y <= py <= y + h


def union(*shapes):
    return lambda x, y: any(shape(x, y) for shape in shapes)


def minus(shape, *holes):
    return lambda x, y: shape(x, y) and not any(hole(x, y) for hole in holes)


def arc(cx, cy, r, thickness, start, end):
    """Part of a ring from start to end degrees, clockwise from three o'clock (y is down)."""
    band = ring(cx, cy, r, thickness)
    span = (end - start) % 360

    def inside(x, y):
        return band(x, y) and (math.degrees(math.atan2(y - cy, x - cx)) - start) % 360 <= span
    return inside


def grow(shape, by, directions=16):
    """The shape widened by about `by` points: an outline or halo for shapes drawn on the map."""
    offsets = [(by * math.cos(2 * math.pi * i / directions), by * math.sin(2 * math.pi * i / directions))
               for i in range(directions)]
    return lambda x, y: shape(x, y) or any(shape(x + dx, y + dy) for dx, dy in offsets)


def arrow(x1, y1, x2, y2, thickness, head):
    """A stroke from (x1, y1) with an open arrowhead at (x2, y2)."""
    length = math.hypot(x2 - x1, y2 - y1)
    ux, uy = (x2 - x1) / length, (y2 - y1) / length
    back_x, back_y = x2 - ux * head, y2 - uy * head
    return union(
        line(x1, y1, x2, y2, thickness),
        line(x2, y2, back_x - uy * head, back_y + ux * head, thickness),
        line(x2, y2, back_x + uy * head, back_y - ux * head, thickness),
    )


def star(cx, cy, outer, inner, points=5):
    corners = []
    for i in range(points * 2):
        r = outer if i % 2 == 0 else inner
        angle = -math.pi / 2 + i * math.pi / points
        corners.append((cx + r * math.cos(angle), cy + r * math.sin(angle)))
    return polygon(*corners)


class Icon:
    """An icon with its own size in points (a side, or a (width, height) pair)
    and coloured layers, painted back to front."""

    scales = SCALES
    samples = SAMPLES

    def __init__(self, size, *layers):
        self.size = size
        self.layers = layers


WHITE = (255, 255, 255)
# For icons shown untinted on light backgrounds (tool boxes, help tiles, street-level controls).
DARK = (51, 51, 51)
BLUE = (24, 110, 230)
RED = (225, 45, 35)
# The info window's bubble, shown at the map elements' translucency.
BUBBLE = (34, 34, 34)
# The street-level figure where no panorama is known.
GREY = (150, 150, 150)
ORANGE = (240, 140, 30)
PURPLE = (140, 60, 180)


def map_pin():
    # A 30-point pin whose point is the bottom centre, where the map anchors it.
    return minus(union(circle(15, 10, 8), polygon((7.8, 13.6), (22.2, 13.6), (15, 29.5))), circle(15, 10, 3))


def marker(colour):
    return Icon(30, (WHITE, grow(map_pin(), 1.2)), (colour, map_pin()))


def heading_arrow(grow_by=0.0):
    # Points up and balances on the image centre, since the map rotates it about the centre.
    shape = polygon((11, 2.5), (18.5, 19), (11, 15), (3.5, 19))
    return grow(shape, grow_by) if grow_by else shape


def figure(extra=0.0):
    """The street-level figure on a 27-point square; `extra` thickens it for the outline."""
    return union(
        circle(13.5, 4.8, 3.2 + extra),
        line(13.5, 10.5, 13.5, 15.5, 5.6 + 2 * extra),
        line(10.3, 10.2, 16.7, 10.2, 2.6 + 2 * extra),
        line(10.3, 10.2, 8.6, 16.5, 2.4 + 2 * extra),
        line(16.7, 10.2, 18.4, 16.5, 2.4 + 2 * extra),
        line(12.0, 16, 11.6, 24.8, 2.7 + 2 * extra),
        line(15.0, 16, 15.4, 24.8, 2.7 + 2 * extra),
    )


def bubble_half(mirrored):
    """The left half of the info window's bubble on a 32-point square: a body
    rounded on the outer side above a 9-point pointer whose tip is the
    square's inner bottom corner; `mirrored` gives the right half."""
    body = union(rect(8, 0, 24, 23), rect(0, 8, 32, 7), circle(8, 8, 8), circle(8, 15, 8))
    half = union(body, polygon((23, 22.5), (32, 22.5), (32, 32)))
    return (lambda x, y: half(32 - x, y)) if mirrored else half


def folded_map(x, y, w, h, thickness):
    """A three-panel folded map, outlined."""
    third = w / 3
    dip = h * 0.12
    corners = [(x, y + dip), (x + third, y), (x + 2 * third, y + dip), (x + w, y),
               (x + w, y + h - dip), (x + 2 * third, y + h), (x + third, y + h - dip), (x, y + h)]
    edges = [line(*corners[i], *corners[(i + 1) % len(corners)], thickness) for i in range(len(corners))]
    return union(*edges, line(*corners[1], *corners[6], thickness), line(*corners[2], *corners[5], thickness))


def gear(cx, cy, teeth=8):
    """A cog: a ring with square teeth around it."""
    spokes = [line(cx + 5.2 * math.cos(2 * math.pi * i / teeth), cy + 5.2 * math.sin(2 * math.pi * i / teeth),
                   cx + 8.6 * math.cos(2 * math.pi * i / teeth), cy + 8.6 * math.sin(2 * math.pi * i / teeth), 3.0)
              for i in range(teeth)]
    return minus(union(circle(cx, cy, 6.4), *spokes), circle(cx, cy, 2.8))


def wheel(cx, cy, r):
    return ring(cx, cy, r, 1.6)


ICONS = {
    # A road sign's turn: up the stem, then right to the arrowhead.
    "directions_arrow": union(
        rect(5, 10, 3, 10),
        polygon((5, 10), (8, 7), (14, 7), (14, 10), (8, 10)),
        polygon((13, 3), (20, 8.5), (13, 14)),
    ),
    "location_arrow": polygon((3, 10.5), (19, 3), (11.5, 19), (10.5, 11.5)),
    "traffic": union(
        minus(rect(6.5, 1.5, 9, 19), rect(8, 3, 6, 16)),
        circle(11, 6, 1.9),
        circle(11, 11, 1.9),
        circle(11, 16, 1.9),
    ),
    "layers": union(
        polygon((11, 2.5), (20, 7.5), (11, 12.5), (2, 7.5)),
        minus(polygon((3.5, 10.8), (11, 15), (18.5, 10.8), (20, 11.7), (11, 16.7), (2, 11.7)),
              polygon((4.5, 10.5), (11, 14.1), (17.5, 10.5))),
        polygon((3.5, 14.8), (11, 19), (18.5, 14.8), (20, 15.7), (11, 20.7), (2, 15.7)),
    ),
    "bookmark": polygon((5, 2), (17, 2), (17, 20), (11, 15), (5, 20)),
    "search": union(ring(9, 9, 6, 2), line(13.5, 13.5, 19, 19, 2.6)),
    "close": union(line(5, 5, 17, 17, 2), line(17, 5, 5, 17, 2)),
    "pin": minus(
        union(circle(11, 8, 6), polygon((5.6, 10.4), (16.4, 10.4), (11, 20.5))),
        circle(11, 8, 2.3),
    ),
    "star": star(11, 11.8, 9.8, 4.0),
    "alarm": union(
        ring(11, 12.5, 7, 1.8),
        line(11, 12.5, 11, 8.5, 1.6),
        line(11, 12.5, 14, 14, 1.6),
        minus(circle(4.5, 4.5, 3), circle(7.5, 7.5, 3.6)),
        minus(circle(17.5, 4.5, 3), circle(14.5, 7.5, 3.6)),
        line(6.5, 18.5, 5, 20.5, 1.6),
        line(15.5, 18.5, 17, 20.5, 1.6),
    ),
    "record": union(ring(11, 11, 9, 1.6), circle(11, 11, 5.5)),
    "streetview_figure": union(
        circle(11, 4.2, 2.8),
        polygon((7, 8), (15, 8), (16.5, 14.5), (14.6, 14.8), (13.6, 11), (8.4, 11), (7.4, 14.8), (5.5, 14.5)),
        rect(8.4, 10.5, 5.2, 4),
        rect(8.4, 14, 2.3, 6.5),
        rect(11.3, 14, 2.3, 6.5),
    ),
    # Notice banners: white on the banner's red or blue fill, in the banner's 32-point icon frame.
    "notice_error_icon": Icon(32, (WHITE, union(
        ring(16, 16, 11.5, 2.4),
        line(16, 9.5, 16, 18, 2.8),
        circle(16, 22.3, 1.7),
    ))),
    "notice_success_icon": Icon(32, (WHITE, union(
        ring(16, 16, 11.5, 2.4),
        line(10.5, 16.5, 14.3, 20.3, 2.8),
        line(14.3, 20.3, 21.5, 12, 2.8),
    ))),
    # Tinted orange for the panorama marker, so only its shape matters.
    "current_location_arrow": heading_arrow(),
    # Shown as drawn on the map, where a white or blue arrow alone could vanish.
    "current_location_arrow_blank": Icon(SIZE, (WHITE, heading_arrow(1.4)), (BLUE, heading_arrow())),
    # Only the needle turns with the bearing; red end north.
    "compass_pin": Icon(SIZE, (WHITE, polygon((7.5, 11), (14.5, 11), (11, 20.5))),
                        (RED, polygon((11, 1.5), (14.5, 11), (7.5, 11))),
                        (DARK, circle(11, 11, 1.2))),
    # Rests in a 27-point frame; the feet are the tip that marks the dropped place.
    "pin_man_blue": Icon(27, (WHITE, figure(1.1)), (BLUE, figure())),
    "street_view_cross": Icon(26, (WHITE, union(line(7, 7, 19, 19, 5.4), line(19, 7, 7, 19, 5.4))),
                              (BLUE, union(line(7, 7, 19, 19, 2.8), line(19, 7, 7, 19, 2.8)))),
    # Drawn dark at the tool box's 40 points; the map's shortcuts tint them white.
    "location_alarms": Icon(40, (DARK, union(
        minus(union(circle(20, 15, 10), polygon((11, 19.5), (29, 19.5), (20, 37))), circle(20, 15, 4.2)),
        arc(20, 15, 14.5, 2.4, 145, 215),
        arc(20, 15, 14.5, 2.4, -35, 35),
    ))),
    "route_tracker": Icon(40, (DARK, union(
        ring(8, 32, 3.5, 2.4),
        line(11, 30, 20, 27, 2.6),
        line(20, 27, 14, 19, 2.6),
        line(14, 19, 25, 15, 2.6),
        line(25, 15, 29, 10, 2.6),
        line(29, 4, 29, 13, 2.4),
        polygon((29, 3.2), (37, 5.7), (29, 8.2)),
    ))),
    # Dark so the help screen can show it as drawn; the map button tints it white.
    "radar": Icon(SIZE, (DARK, union(
        ring(11, 11, 9, 1.6),
        ring(11, 11, 5, 1.6),
        circle(11, 11, 1.6),
        line(11, 11, 17.4, 4.6, 1.6),
        circle(15.5, 14.5, 1.4),
    ))),
    # Street-level controls sit on near-white buttons and are not tinted.
    "go_full_screen": Icon(SIZE, (DARK, union(
        arrow(9, 9, 3.5, 3.5, 2, 4), arrow(13, 9, 18.5, 3.5, 2, 4),
        arrow(9, 13, 3.5, 18.5, 2, 4), arrow(13, 13, 18.5, 18.5, 2, 4),
    ))),
    "end_full_screen": Icon(SIZE, (DARK, union(
        arrow(3, 3, 9, 9, 2, 4), arrow(19, 3, 13, 9, 2, 4),
        arrow(3, 19, 9, 13, 2, 4), arrow(19, 19, 13, 13, 2, 4),
    ))),
    "zoom_in": Icon(SIZE, (DARK, union(line(11, 4, 11, 18, 2.6), line(4, 11, 18, 11, 2.6)))),
    "zoom_out": Icon(SIZE, (DARK, line(4, 11, 18, 11, 2.6))),
    # The mini map leaves towards the top right corner and comes back from it.
    "shrink_mini_map": Icon(SIZE, (DARK, union(
        folded_map(1.5, 9.5, 12, 10.5, 1.6),
        arrow(14.5, 7.5, 20, 2, 1.8, 3.8),
    ))),
    "show_mini_map": Icon(SIZE, (DARK, union(
        folded_map(1.5, 9.5, 12, 10.5, 1.6),
        arrow(20, 2, 14.5, 7.5, 1.8, 3.8),
    ))),
    # The info window: its bubble in two halves that meet at the pointer, and
    # its side icons, white on the dark bubble.
    "bubble_left": Icon(32, (BUBBLE, bubble_half(mirrored=False))),
    "bubble_right": Icon(32, (BUBBLE, bubble_half(mirrored=True))),
    "previous_route_step": arrow(17, 11, 4, 11, 2.2, 6),
    "next_route_step": arrow(5, 11, 18, 11, 2.2, 6),
    "thin_cross": union(line(5, 5, 17, 17, 1.3), line(17, 5, 5, 17, 1.3)),
    # A white chevron on a blue disc: it shows as drawn on the info window's
    # dark bubble and on the help screen's light tiles alike.
    "diclosure_arrow": Icon(SIZE, (BLUE, circle(11, 11, 10)),
                            (WHITE, union(line(9.5, 6.5, 14, 11, 2), line(14, 11, 9.5, 15.5, 2)))),
    "pin_man_blue_grey": Icon(27, (WHITE, figure(1.1)), (GREY, figure())),
    # Search results, dropped pins, bookmarks and contacts on the map.
    "red_marker": marker(RED),
    "grey_marker": marker(GREY),
    "orange_marker": marker(ORANGE),
    "purple_marker": marker(PURPLE),
    # The start of each step of the route shown: a white dot ringed in dark
    # grey, centred on the step's coordinate.
    "directions_step_dot": Icon(14, (DARK, circle(7, 7, 6.5)), (WHITE, circle(7, 7, 4.5))),
    # The map screen's bar: the location button (outlined while not following,
    # filled with a heading tick while following the heading), contacts,
    # bookmarks, and the help or more-tools item.
    "current_location": minus(
        polygon((3, 10.5), (19, 3), (11.5, 19), (10.5, 11.5)),
        polygon((6.6, 10.6), (16.2, 6.2), (11.8, 15.6), (11.2, 11.2)),
    ),
    "current_location_oriented": union(
        polygon((3, 10.5), (19, 3), (11.5, 19), (10.5, 11.5)),
        line(17, 14, 20.5, 17.5, 1.6),
    ),
    "contacts": union(circle(11, 7, 4.2), minus(circle(11, 21, 8.5), rect(0, 20.5, 22, 10))),
    "bookmarks": union(
        minus(rect(4, 2.5, 14, 17), rect(6, 4.5, 10, 13)),
        polygon((9, 2.5), (13, 2.5), (13, 11), (11, 9), (9, 11)),
    ),
    "more_dots": union(circle(4.5, 11, 2.2), circle(11, 11, 2.2), circle(17.5, 11, 2.2)),
    # The magnifier at the left of the search fields (tinted black where shown).
    "mini_search": Icon(13, (DARK, union(ring(5.2, 5.2, 3.9, 1.4), line(8.1, 8.1, 11.6, 11.6, 1.8)))),
    # Directions: the screen's transport modes, options and swap button are
    # drawn dark for its white form; the strip's side buttons are white on
    # its dark bar.
    "driving": Icon(SIZE, (DARK, minus(
        union(polygon((2, 10.5), (5.5, 10), (8, 5.5), (14.5, 5.5), (17.5, 10), (20, 10.8), (20, 15.5), (2, 15.5)),
              circle(6.5, 16, 2.6), circle(15.5, 16, 2.6)),
        polygon((9, 7), (11, 7), (11, 9.8), (7.4, 9.8)),
        polygon((12.2, 7), (14, 7), (15.8, 9.8), (12.2, 9.8)),
        circle(6.5, 16, 1.1), circle(15.5, 16, 1.1),
    ))),
    "cycling": Icon(SIZE, (DARK, union(
        wheel(5, 14.5, 4), wheel(17, 14.5, 4),
        line(5, 14.5, 9.5, 14.5, 1.5), line(9.5, 14.5, 14, 8.5, 1.5), line(14, 8.5, 17, 14.5, 1.5),
        line(9.5, 14.5, 7.5, 8.5, 1.5), line(7.5, 8.5, 14, 8.5, 1.5),
        line(6, 7.2, 9, 7.2, 1.6), line(14, 8.5, 13.2, 5.5, 1.5), line(13.2, 5.5, 15.8, 5.5, 1.6),
    ))),
    "walking": Icon(SIZE, (DARK, union(
        circle(12.2, 3.4, 2.2),
        line(11.6, 7, 10.2, 13, 2.6),
        line(11.4, 8, 7.6, 11.2, 1.8), line(11.4, 8, 14.8, 11, 1.8),
        line(10.2, 13, 7.4, 20, 2.2), line(10.2, 13, 13.6, 16, 2.2), line(13.6, 16, 13.2, 20, 2.2),
    ))),
    "public_transit": Icon(SIZE, (DARK, union(
        minus(polygon((5, 3), (17, 3), (18, 5), (18, 17), (4, 17), (4, 5)),
              rect(6, 5, 10, 5.5), circle(7.5, 14, 1.3), circle(14.5, 14, 1.3)),
        line(6.5, 17, 5, 20.5, 1.8), line(15.5, 17, 17, 20.5, 1.8),
    ))),
    "settings_gear": Icon(SIZE, (DARK, gear(11, 11))),
    "swap_destinations": Icon(SIZE, (DARK, union(
        arrow(7.5, 18.5, 7.5, 3.5, 1.8, 4), arrow(14.5, 3.5, 14.5, 18.5, 1.8, 4),
    ))),
    "bullet_list": union(
        circle(4.5, 5.5, 1.7), circle(4.5, 11, 1.7), circle(4.5, 16.5, 1.7),
        line(8.5, 5.5, 19, 5.5, 1.8), line(8.5, 11, 19, 11, 1.8), line(8.5, 16.5, 19, 16.5, 1.8),
    ),
    "mid_cross": union(line(5, 5, 17, 17, 1.7), line(17, 5, 5, 17, 1.7)),
    "alternate_routes": union(
        line(11, 20, 11, 12, 1.8),
        arrow(11, 12.5, 4.5, 3.5, 1.8, 3.6),
        arrow(11, 12.5, 17.5, 3.5, 1.8, 3.6),
    ),
    # Dark at the tool box's 40 points, like the other tools; the bar items tint it.
    "help_info": Icon(40, (DARK, union(ring(20, 20, 16.4, 2.6), rect(18.2, 17.3, 3.6, 11.8), circle(20, 11.5, 2.5)))),
}


# --- Booking providers' logos, served by the hotel-affiliate stand-in ---
# Fictional brands (see scripts/make_fixture.py), drawn at 48 points and
# written once, at 2x, into resources/standins/hotels/.

def rounded_square(x, y, side, radius):
    return union(
        rect(x + radius, y, side - 2 * radius, side),
        rect(x, y + radius, side, side - 2 * radius),
        circle(x + radius, y + radius, radius), circle(x + side - radius, y + radius, radius),
        circle(x + radius, y + side - radius, radius), circle(x + side - radius, y + side - radius, radius),
    )


TEAL = (0, 140, 140)
CORAL = (235, 95, 80)
NAVY = (30, 40, 90)

LOGOS = {
    # A house with a door.
    "staywell": Icon(48, (TEAL, rounded_square(0, 0, 48, 9)), (WHITE, minus(
        union(polygon((10, 24), (24, 11), (38, 24)), rect(14, 23, 20, 15)),
        rect(21, 29, 6, 9),
    ))),
    # A bed: headboard, mattress and legs.
    "roomly": Icon(48, (CORAL, circle(24, 24, 24)), (WHITE, union(
        rect(10, 15, 4, 20), rect(10, 25, 28, 6), rect(34, 31, 4, 4), circle(19, 21, 3.5),
    ))),
    # A crescent moon and a star.
    "nightjar": Icon(48, (NAVY, rounded_square(0, 0, 48, 9)), (WHITE, union(
        minus(circle(21, 25, 12), circle(27, 20, 10.5)),
        star(35, 13, 5, 2),
    ))),
}
LOGO_SCALE = 2
# --- Help and what's new: pictures beside the help paragraphs and the news ---
# Drawn white at 40 points; both screens show them as templates in their grey.

def rounded_rect(x, y, w, h, r):
    return union(rect(x + r, y, w - 2 * r, h), rect(x, y + r, w, h - 2 * r),
                 circle(x + r, y + r, r), circle(x + w - r, y + r, r),
                 circle(x + r, y + h - r, r), circle(x + w - r, y + h - r, r))


def rounded_outline(x, y, w, h, r, thickness):
    t = thickness
    return minus(rounded_rect(x, y, w, h, r), rounded_rect(x + t, y + t, w - 2 * t, h - 2 * t, max(r - t, 0.01)))


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1


def white40(shape):
    return Icon(40, (WHITE, shape))


def tablet(*panes):
    return union(rounded_outline(5, 2.5, 30, 35, 4, 2.2), circle(20, 34.3, 1.1), *panes)


ICONS.update({
    # A search field with its magnifier, a typed word and the caret.
    "search_help": white40(union(
        rounded_outline(2.5, 10.5, 35, 19, 9.5, 2.2),
        ring(12, 19.5, 3.7, 1.9),
        line(14.8, 22.3, 17.2, 24.7, 2.2),
        rect(20.5, 18.6, 7.5, 2.2),
        line(31, 14.8, 31, 24.2, 1.5),
    )),
    "bug": white40(union(
        minus(ellipse(20, 24, 8.5, 10.5), rect(19.3, 16, 1.4, 20)),
        circle(20, 11.2, 4.6),
        line(18, 8, 14, 3, 1.6), line(22, 8, 26, 3, 1.6),
        line(12, 19, 5, 15.5, 1.8), line(11.5, 24.5, 4.5, 24.5, 1.8), line(12.5, 30, 6, 34.5, 1.8),
        line(28, 19, 35, 15.5, 1.8), line(28.5, 24.5, 35.5, 24.5, 1.8), line(27.5, 30, 34, 34.5, 1.8),
    )),
    "watch": white40(union(
        rounded_outline(10.5, 9, 19, 22, 4.5, 2.4),
        rect(14, 2, 12, 8), rect(14, 30, 12, 8),
        rect(29.5, 17.5, 2.5, 5),
        line(20, 20, 20, 14.5, 1.8), line(20, 20, 24, 22.5, 1.8),
    )),
    "play": white40(union(ring(20, 20, 16, 2.4), polygon((16, 12), (29, 20), (16, 28)))),
    "battery": white40(union(
        rounded_outline(3, 12, 30, 16, 3, 2.2),
        rect(33.5, 16.5, 3, 7),
        rect(6.5, 15.5, 17, 9),
    )),
    # A floor plan: outer walls, inner walls with doorways, and a pin in one room.
    "indoor_maps": white40(union(
        minus(rect(4, 4, 32, 32), rect(6.2, 6.2, 27.6, 27.6)),
        line(5, 19, 13, 19, 2.2), line(18, 19, 22, 19, 2.2),
        line(22, 5, 22, 12, 2.2), line(22, 17, 22, 35, 2.2),
        minus(union(circle(29, 25, 3.2), polygon((26.2, 26.5), (31.8, 26.5), (29, 31.5))), circle(29, 25, 1.2)),
    )),
    # A star in a speech bubble.
    "review": white40(union(
        rounded_outline(3, 4, 34, 25, 6, 2.2),
        minus(polygon((9, 27), (9, 36), (18, 27)), rect(11.2, 24, 6, 4.8)),
        star(20, 17, 8, 3.4),
    )),
    # Multitasking on a tablet: one app, then two side by side.
    "ipad-multi-tasking-1": white40(tablet(rect(9, 6.5, 22, 25))),
    "ipad-multi-tasking-2": white40(tablet(rect(9, 6.5, 13, 25), rect(23.5, 6.5, 7.5, 25))),
})


class Picture(Icon):
    """A large picture shown as drawn: written at 2x only (other screens
    scale it), sampled less finely since its edges are long and gentle."""

    scales = (2,)
    samples = 2


SKY = (200, 226, 246)
GRASS = (120, 185, 100)
BRICK = (196, 112, 74)
ROOF = (120, 60, 45)
WINDOW = (255, 232, 150)
SUN = (255, 200, 60)
TREE = (70, 140, 75)
TRUNK = (110, 80, 50)


def windows():
    panes = [rect(82 + 19 * col, 54 + 20 * row, 11, 12) for row in range(3) for col in range(5)]
    return union(*panes)


ICONS.update({
    # Hotels beside a place: a hotel on a street with its sign, and the map's pin over it.
    "hotels_whats_new_4_1": Picture(
        (240, 160),
        (SKY, rect(0, 0, 240, 160)),
        (SUN, circle(34, 30, 13)),
        (GRASS, rect(0, 132, 240, 28)),
        (BRICK, rect(72, 44, 106, 98)),
        (ROOF, polygon((66, 46), (125, 22), (184, 46))),
        (WINDOW, windows()),
        (ROOF, rect(114, 116, 22, 26)),
        (RED, rounded_rect(107, 28, 36, 16, 3)),
        (WHITE, union(rect(117, 31, 3, 10), rect(130, 31, 3, 10), rect(117, 34.7, 16, 2.6))),
        (TRUNK, union(rect(32, 112, 5, 26), rect(205, 116, 5, 22))),
        (TREE, union(circle(34.5, 104, 14), circle(207.5, 108, 11))),
        (WHITE, grow(union(circle(196, 42, 14), polygon((183.5, 48), (208.5, 48), (196, 76))), 2)),
        (RED, minus(union(circle(196, 42, 14), polygon((183.5, 48), (208.5, 48), (196, 76))), circle(196, 42, 5.5))),
    ),
})


# --- Sharing a place: the share targets of place details, white for tinting ---
ICONS.update({
    # A rounded square with the letter f cut out of it.
    "facebook": minus(
        rounded_rect(2, 2, 18, 18, 3.5),
        union(rect(11, 8.5, 3, 11.5), rect(8.5, 10.8, 8, 2.5), rect(11, 6, 5.5, 2.5)),
    ),
    # A small bird: body, head, beak and tail.
    "twitter": union(
        ellipse(10, 13, 7, 4.5),
        circle(15, 8.5, 3.6),
        polygon((17.5, 7), (21, 7.8), (17.8, 9.6)),
        polygon((4, 12), (1.5, 8), (6, 10.5)),
    ),
    # An envelope with its flap.
    "email": union(
        minus(rect(2, 5, 18, 12.5), rect(3.5, 6.5, 15, 9.5)),
        line(3, 6, 11, 12.5, 1.5),
        line(19, 6, 11, 12.5, 1.5),
    ),
    # A speech bubble with three dots.
    "sms": minus(
        union(ellipse(11, 10, 9, 6.5), polygon((5, 14), (3.5, 20), (10.5, 15.5))),
        circle(7, 10, 1.3), circle(11, 10, 1.3), circle(15, 10, 1.3),
    ),
    # Two links of a chain.
    "link": union(
        minus(rounded_rect(2, 9, 11, 7, 3.5), rounded_rect(3.8, 10.8, 7.4, 3.4, 1.7)),
        minus(rounded_rect(9, 6, 11, 7, 3.5), rounded_rect(10.8, 7.8, 7.4, 3.4, 1.7)),
    ),
    # A provider the app knows ships its logo, so the offer row never fetches it.
    "staywell": LOGOS["staywell"],
})


# --- The map vendor's street-level still, served by the stand-ins ---
# A street seen from the middle of the road, written once at 1x into
# resources/standins/streetview/.

ASPHALT = (90, 90, 95)
PAVEMENT = (175, 170, 160)
STONE = (214, 205, 186)

STREET_STILL = Picture(
    (320, 200),
    (SKY, rect(0, 0, 320, 200)),
    (PAVEMENT, polygon((0, 200), (0, 130), (320, 130), (320, 200))),
    (ASPHALT, polygon((40, 200), (150, 118), (170, 118), (280, 200))),
    (WHITE, union(polygon((157, 150), (163, 150), (164, 165), (156, 165)),
                  polygon((158.5, 128), (161.5, 128), (162, 138), (158, 138)))),
    (BRICK, polygon((0, 20), (120, 80), (120, 125), (0, 140))),
    (STONE, polygon((320, 30), (200, 82), (200, 125), (320, 140))),
    (WINDOW, union(*[rect(12 + 26 * i, 50 + 9 * i, 12, 18 - 2 * i) for i in range(4)],
                   *[rect(292 - 24 * i, 60 + 8 * i, 11, 17 - 2 * i) for i in range(4)])),
    (TREE, circle(215, 100, 14)),
    (TRUNK, rect(213, 112, 4, 16)),
)

# The nearby-search tiles, one per place type and named after it: dark grey
# pictures on 40 points, shown untinted in the middle of each tile.

def dark40(*shapes):
    return Icon(40, (DARK, union(*shapes)))


def car_body(y=0.0):
    return union(
        minus(rounded_rect(7, 14 + y, 26, 10, 2.5), rect(0, 0, 0, 0)),
        polygon((11, 14.5 + y), (14, 8 + y), (26, 8 + y), (29, 14.5 + y)),
        circle(12.5, 25 + y, 3), circle(27.5, 25 + y, 3))


def car_outline(y=0.0):
    return minus(car_body(y), polygon((14.5, 13 + y), (16, 10 + y), (24, 10 + y), (25.5, 13 + y)),
                 circle(12.5, 25 + y, 1.3), circle(27.5, 25 + y, 1.3))


def paw(cx, cy, s=1.0):
    return union(ellipse(cx, cy + 4 * s, 6 * s, 5 * s),
                 circle(cx - 7 * s, cy - 3 * s, 2.6 * s), circle(cx - 2.5 * s, cy - 7 * s, 2.6 * s),
                 circle(cx + 2.5 * s, cy - 7 * s, 2.6 * s), circle(cx + 7 * s, cy - 3 * s, 2.6 * s))


ICONS.update({
    "lodging": dark40(rect(6, 10, 3, 22), rect(6, 24, 28, 4), rect(31, 20, 3, 12),
                      rounded_rect(10, 18, 8, 5, 2), rounded_rect(19, 19, 14, 4, 1.5)),
    "restaurant": dark40(line(13, 8, 13, 32, 2.4), line(10, 8, 10, 15, 1.6), line(16, 8, 16, 15, 1.6),
                         arc(13, 15, 3, 1.6, 0, 180), line(27, 20, 27, 32, 2.4),
                         ellipse(27, 15, 3.2, 8)),
    "cafe": dark40(minus(rounded_rect(8, 12, 20, 16, 3), rect(10.5, 9, 15, 16.5)), ring(29, 19, 4, 2),
                   rect(6, 30, 26, 2.2), line(14, 5, 15, 9, 1.4), line(20, 5, 21, 9, 1.4)),
    "bar": dark40(minus(polygon((8, 8), (32, 8), (20, 21)), polygon((12, 10), (28, 10), (20, 18.5))),
                  polygon((13, 10), (27, 10), (20, 17.5)), line(20, 20, 20, 31, 2), line(14, 32, 26, 32, 2.2)),
    "meal_takeaway": dark40(polygon((9, 15), (31, 15), (28, 33), (12, 33)),
                            arc(20, 15, 6, 1.8, 180, 360), line(9, 15, 31, 15, 1)),
    "grocery_or_supermarket": dark40(line(5, 9, 10, 9, 2), line(10, 9, 13, 25, 2),
                                     polygon((11, 12), (34, 12), (31, 22), (13, 22)),
                                     line(13, 25, 30, 25, 2), circle(15, 30, 2.5), circle(28, 30, 2.5)),
    "liquor_store": dark40(rounded_rect(14, 17, 12, 18, 2.5), rect(17.5, 7, 5, 11),
                           polygon((14, 18), (17.5, 13), (22.5, 13), (26, 18)), rect(17, 5, 6, 2.5)),
    "laundry": dark40(rounded_outline(8, 5, 24, 30, 2.5, 2), line(9, 11, 31, 11, 1.6), circle(13, 8, 1.1),
                      ring(20, 23, 7, 2), circle(20, 23, 3)),
    "atm": dark40(minus(rounded_rect(5, 11, 30, 18, 2.5), rounded_rect(7, 13, 26, 14, 1.5)),
                  ring(20, 20, 4.2, 1.8), circle(10.5, 20, 1.4), circle(29.5, 20, 1.4)),
    "bank": dark40(polygon((5, 14), (20, 6), (35, 14)), rect(8, 16, 3, 13), rect(15, 16, 3, 13),
                   rect(22, 16, 3, 13), rect(29, 16, 3, 13), rect(5, 30, 30, 3)),
    "pharmacy": dark40(rounded_rect(16, 7, 8, 26, 1.5), rounded_rect(7, 16, 26, 8, 1.5)),
    "hospital": dark40(minus(rounded_rect(6, 6, 28, 28, 4), rect(12, 11, 4, 18), rect(24, 11, 4, 18),
                             rect(15, 18, 10, 4))),
    "police": dark40(minus(polygon((20, 4), (33, 9), (31, 24), (20, 35), (9, 24), (7, 9)),
                           star(20, 19, 7, 3))),
    "gas_station": dark40(minus(rounded_rect(8, 7, 16, 26, 2), rect(11, 10, 10, 7)), rect(6, 32, 20, 2.5),
                          line(24, 14, 29, 17, 1.8), line(29, 17, 29, 27, 1.8), line(29, 27, 26, 27, 1.8)),
    "post_office": dark40(minus(rect(5, 10, 30, 20), rect(7, 12, 26, 16)), line(6, 11, 20, 22, 2),
                          line(34, 11, 20, 22, 2)),
    "parking": dark40(minus(rounded_rect(6, 6, 28, 28, 4),
                            union(rect(14, 11, 3.5, 18), minus(ring(20.5, 16.5, 5.5, 3.5), rect(10, 10, 7.5, 14))))),
    "car_repair": dark40(line(11, 29, 25, 15, 4), minus(circle(27, 13, 7), rect(25.5, 3, 3, 11)),
                         circle(11, 29, 3)),
    "car_wash": dark40(car_outline(6), polygon((13, 3), (15, 7), (11, 7)), circle(13, 7.5, 2),
                       polygon((27, 3), (29, 7), (25, 7)), circle(27, 7.5, 2)),
    "train_station": dark40(minus(rounded_rect(10, 5, 20, 24, 4), rect(13, 9, 14, 8), circle(14.5, 23, 1.8),
                                  circle(25.5, 23, 1.8)), line(13, 31, 10, 35, 2), line(27, 31, 30, 35, 2)),
    "subway_station": dark40(ring(20, 20, 11, 4), rect(4, 17.5, 32, 5)),
    "bus_station": dark40(minus(rounded_rect(8, 5, 24, 26, 3), rect(11, 9, 18, 10), circle(13, 25, 1.6),
                                circle(27, 25, 1.6)), rect(10, 30, 4, 4), rect(26, 30, 4, 4)),
    "taxi_stand": dark40(car_outline(4), rounded_rect(16, 5, 8, 5, 1)),
    "airport": dark40(polygon((19, 4), (21, 4), (22, 15), (35, 22), (35, 25), (22, 21), (21.5, 30), (25, 33),
                              (25, 35), (20, 33.5), (15, 35), (15, 33), (18.5, 30), (18, 21), (5, 25), (5, 22),
                              (18, 15))),
    "movie_theater": dark40(minus(rect(8, 5, 24, 30), rect(13, 8, 14, 10), rect(13, 22, 14, 10),
                                  rect(9.5, 8, 2, 3), rect(9.5, 14, 2, 3), rect(9.5, 20, 2, 3),
                                  rect(9.5, 26, 2, 3), rect(28.5, 8, 2, 3), rect(28.5, 14, 2, 3),
                                  rect(28.5, 20, 2, 3), rect(28.5, 26, 2, 3))),
    "park": dark40(circle(20, 14, 9), circle(13, 19, 6), circle(27, 19, 6), rect(18.5, 20, 3, 15),
                   rect(10, 34, 20, 2)),
    "bowling_alley": dark40(minus(circle(15, 24, 10), circle(12, 20, 1.4), circle(16, 19, 1.4),
                                  circle(14, 23.5, 1.4)),
                            ellipse(29, 10, 2.6, 4), ellipse(29, 24, 4, 8), rect(27.8, 13, 2.4, 4)),
    "casino": dark40(minus(rounded_rect(7, 7, 26, 26, 4), circle(13, 13, 2.2), circle(27, 13, 2.2),
                           circle(20, 20, 2.2), circle(13, 27, 2.2), circle(27, 27, 2.2))),
    "shopping_mall": dark40(polygon((8, 14), (32, 14), (30, 35), (10, 35)),
                            arc(20, 14, 6, 2, 180, 360), line(14, 14, 14, 14.5, 2), line(26, 14, 26, 14.5, 2)),
    "gym": dark40(line(10, 20, 30, 20, 2.6), rounded_rect(8, 11, 4, 18, 1), rounded_rect(28, 11, 4, 18, 1),
                  rounded_rect(4, 14, 4, 12, 1), rounded_rect(32, 14, 4, 12, 1)),
    "library": dark40(rect(6, 8, 5, 25), rect(13, 11, 5, 22), polygon((20, 13), (24.5, 11.5), (31, 31), (26.5, 32.5)),
                      rect(4, 33, 32, 2.2)),
    "zoo": dark40(paw(20, 21, 1.3)),
    "veterinary_care": dark40(paw(17, 24, 1.0), rect(27, 5, 3, 11), rect(23, 9, 11, 3)),
    "electrician": dark40(polygon((23, 3), (10, 22), (19, 22), (16, 37), (30, 16), (21, 16), (25, 3))),
    "locksmith": dark40(ring(12, 20, 6.5, 3), line(18, 20, 35, 20, 3), line(28, 20, 28, 26, 2.6),
                        line(33, 20, 33, 25, 2.6)),
    "florist": dark40(circle(20, 8, 4.5), circle(14, 13, 4.5), circle(26, 13, 4.5), circle(16.5, 19, 4.5),
                      circle(23.5, 19, 4.5), line(20, 18, 20, 35, 2), ellipse(25, 28, 4.5, 2.2)),
    "travel_agency": dark40(minus(rounded_rect(6, 12, 28, 21, 3), rect(6, 20, 28, 1.6)),
                            minus(rounded_rect(14, 6, 12, 8, 2), rect(16.5, 8.5, 7, 6))),
})


def render(icon, scale):
    if not isinstance(icon, Icon):
        icon = Icon(SIZE, (WHITE, icon))
    width, height = icon.size if isinstance(icon.size, tuple) else (icon.size, icon.size)
    samples = icon.samples
    layers = icon.layers[::-1]  # the front layer answers first
    rows = []
    for py in range(height * scale):
        row = bytearray()
        for px in range(width * scale):
            hits = 0
            totals = [0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) / scale
                    y = (py + (sy + 0.5) / samples) / scale
                    for colour, shape in layers:
                        if shape(x, y):
                            hits += 1
                            for c in range(3):
                                totals[c] += colour[c]
                            break
            alpha = round(255 * hits / (samples * samples))
            # Colour is the average of the covered samples only, so edges don't darken.
            row += bytes([round(t / hits) for t in totals] + [alpha]) if alpha else bytes(4)
        rows.append(bytes(row))
    return (width * scale, height * scale), rows


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(size, rows):
    header = struct.pack(">IIBBBBB", size[0], size[1], 8, 6, 0, 0, 0)  # 8-bit RGBA
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    # make_icons.py [FOLDER [NAME ...]]: all icons, or only the named ones.
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "images")
    names = sys.argv[2:] or list(ICONS)
    os.makedirs(folder, exist_ok=True)
    for name in names:
        icon = ICONS[name]
        for scale in icon.scales if isinstance(icon, Icon) else SCALES:
            size, rows = render(icon, scale)
            suffix = "" if scale == 1 else "@%dx" % scale
            with open(os.path.join(folder, name + suffix + ".png"), "wb") as out:
                out.write(png(size, rows))
    print("wrote %d icons to %s" % (len(names), folder))
    if len(sys.argv) <= 1:
        logos = os.path.join(root, "resources", "standins", "hotels")
        os.makedirs(logos, exist_ok=True)
        for name, logo in LOGOS.items():
            side, rows = render(logo, LOGO_SCALE)
            with open(os.path.join(logos, name + ".png"), "wb") as out:
                out.write(png(side, rows))
        print("wrote %d provider logos to %s" % (len(LOGOS), logos))
        stills = os.path.join(root, "resources", "standins", "streetview")
        os.makedirs(stills, exist_ok=True)
        size, rows = render(STREET_STILL, 1)
        with open(os.path.join(stills, "still.png"), "wb") as out:
            out.write(png(size, rows))
        print("wrote the street-level still to %s" % stills)


if __name__ == "__main__":
    main()
