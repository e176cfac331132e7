#!/usr/bin/env python3
"""Writes the four meshes of a patch-cable plug, data/resources/models/Connector*.obj.

Each part is a closed solid of revolution around the plug's axis (z, from the
tip at 0 to the cable at the top), described by its profile: (radius, z) pairs
from the bottom to the top. Units: hundredths of the cable viewer's width.
Every face names its normals ("f v//n").

Usage: connector_meshes.py [output folder]   (default: the shipped data/resources/models)
"""
import math
import os
import sys

SIDES = 16

PARTS = {
    # The metal tip and shaft that enters the jack.
    "ConnectorMetalConnector.obj": [(0.0, 0.0), (0.9, 0.2), (1.1, 0.8), (0.9, 1.4), (1.2, 1.6), (1.2, 6.0), (0.0, 6.0)],
    # The plastic grip.
    "ConnectorPlastic.obj": [(0.0, 6.0), (2.6, 6.0), (2.8, 7.0), (2.8, 11.5), (2.2, 12.5), (0.0, 12.5)],
    # The metal ring between the shaft and the grip.
    "ConnectorMetalRing.obj": [(0.0, 5.6), (2.9, 5.6), (3.0, 6.0), (3.0, 6.6), (2.9, 7.0), (0.0, 7.0)],
    # The black sleeve where the cable leaves the plug.
    "ConnectorBlack.obj": [(0.0, 12.5), (1.9, 12.5), (1.5, 15.0), (1.0, 17.0), (0.0, 17.0)],
}


def solid(profile):
    vertices, normals, faces = [], [], []
    rings = []
    for radius, z in profile:
        ring = []
        for k in range(SIDES):
            a = 2.0 * math.pi * k / SIDES
            vertices.append((radius * math.cos(a), radius * math.sin(a), z))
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
            normals.append((nr * math.cos(a), nr * math.sin(a), nz))
            n = len(normals)
            a0, a1 = rings[i][k], rings[i][(k + 1) % SIDES]
            b0, b1 = rings[i + 1][k], rings[i + 1][(k + 1) % SIDES]
            faces.append(((a0, n), (a1, n), (b1, n)))
            faces.append(((a0, n), (b1, n), (b0, n)))
    return vertices, normals, faces


def write(path, profile):
    vertices, normals, faces = solid(profile)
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
    for name, profile in PARTS.items():
        write(os.path.join(folder, name), profile)
        print(os.path.join(folder, name))


if __name__ == "__main__":
    main()
