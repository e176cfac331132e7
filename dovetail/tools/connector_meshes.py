#!/usr/bin/env python3
"""Writes the four meshes of a patch-cable plug, data/resources/models/Connector*.obj.

The plug stands in its jack: its axis is the file's y axis, from the pin's tip
(y = -4.3, the point that sits in the jack) up to the top of the plug at the
origin, where the cable viewer places the plug. The cable leaves the plug
upward from the top of the sleeve on its side, 1.2 units towards -z. Each part
is a closed solid of revolution, described by its profile: (radius, y) pairs
from the bottom to the top, around the plug's axis or, for the sleeve, around
an axis parallel to it. Units: hundredths of the cable viewer's width. Every
face names its normals ("f v//n").

Usage: connector_meshes.py [output folder]   (default: the shipped data/resources/models)
"""
import math
import os
import sys

SIDES = 16

# name: (profile, offset of the part's axis along z)
PARTS = {
    # The metal pin that enters the jack.
    "ConnectorMetalConnector.obj": ([(0.0, -4.3), (0.25, -4.25), (0.32, -4.0), (0.32, -3.0), (0.45, -2.9),
                                     (0.45, -2.5), (0.0, -2.5)], 0.0),
    # The plastic body in the cable's colour.
    "ConnectorPlastic.obj": ([(0.0, -2.6), (0.85, -2.6), (1.0, -2.4), (1.0, -0.6), (0.9, -0.4), (0.0, -0.4)], 0.0),
    # The metal cap on top, with the socket the next stacked plug enters.
    "ConnectorMetalRing.obj": ([(0.0, -0.5), (0.85, -0.5), (0.85, -0.08), (0.7, 0.0), (0.32, 0.0), (0.32, -0.15),
                                (0.0, -0.15)], 0.0),
    # The black sleeve on the body's side, where the cable leaves upward.
    "ConnectorBlack.obj": ([(0.0, -1.5), (0.42, -1.5), (0.46, -1.2), (0.46, -0.3), (0.36, 0.05), (0.0, 0.05)], -1.2),
}


def turned(v, offset=0.0):
    """The generator's frame (axis z) turned a quarter about x onto the file's (axis y)."""
    x, y, z = v
    return (x, z, -y + offset)


def solid(profile, offset):
    vertices, normals, faces = [], [], []
    rings = []
    for radius, z in profile:
        ring = []
        for k in range(SIDES):
            a = 2.0 * math.pi * k / SIDES
            vertices.append(turned((radius * math.cos(a), radius * math.sin(a), z), offset))
            ring.append(len(vertices))
        rings.append(ring)
    for i in range(len(profile) - 1):
        (r0, z0), (r1, z1) = profile[i], profile[i + 1]
        # The outward normal of the segment of the profile.
        dr, dz = r1 - r0, z1 - z0
        length = math.hypot(dr, dz) or 1.0
        nr, nz = dz / length, -dr / length
        for k in range(SIDES):
            a = 2.0 * math.pi * (k + 0.5) / SIDES
            normals.append(turned((nr * math.cos(a), nr * math.sin(a), nz)))
            n = len(normals)
            a0, a1 = rings[i][k], rings[i][(k + 1) % SIDES]
            b0, b1 = rings[i + 1][k], rings[i + 1][(k + 1) % SIDES]
            faces.append(((a0, n), (a1, n), (b1, n)))
            faces.append(((a0, n), (b1, n), (b0, n)))
    return vertices, normals, faces


def write(path, part):
    vertices, normals, faces = solid(*part)
    with open(path, "w", encoding="ascii") as out:
        out.write("# A part of a patch-cable plug: a solid of revolution, written by connector_meshes.py\n")
        out.write("o %s\n" % os.path.splitext(os.path.basename(path))[0])
        for v in vertices:
            out.write("v %.5f %.5f %.5f\n" % v)
        for n in normals:
            out.write("vn %.5f %.5f %.5f\n" % n)
        for f in faces:
            out.write("f %s\n" % " ".join("%d//%d" % corner for corner in f))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "data", "resources", "models")
    os.makedirs(folder, exist_ok=True)
    for name, part in PARTS.items():
        write(os.path.join(folder, name), part)
        print(os.path.join(folder, name))


if __name__ == "__main__":
    main()
