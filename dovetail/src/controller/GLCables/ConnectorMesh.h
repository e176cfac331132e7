#pragma once
// One part of a patch-cable plug read from a Wavefront OBJ file: vertices,
// normals and triangles ("v", "vn" and "f" lines; everything else is
// ignored). Drawn in the OpenGL immediate mode with y and z exchanged, after
// the rotations queued for the next draw. Read on the message thread, drawn
// in the view's OpenGL pass; a mesh is read-only once loaded, so one mesh
// serves every plug.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::DovetailV::GLCables {

struct MeshVector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct MeshFace {
    std::array<int64_t, 3> mVertices{};
    std::array<int64_t, 3> mNormals{};
};

struct MeshRotation {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float mDegrees = 0.0f;
};

class ConnectorMesh {
  public:
    // Replaces the mesh with the file's; a file that cannot be read leaves
    // the mesh empty. A face naming a vertex or normal the file does not
    // have is skipped; a corner without a normal gets the face's own normal
    // (appended to the normals).
    void Load(const std::string& path);
    // The same from the text of a file.
    void Parse(const std::string& text);

    // glTranslatef(translation), glScalef(scale), the queued rotations in
    // order, then the triangles (normals and vertices with y and z exchanged).
    void Draw(MeshVector translation, float scale) const { Draw(translation, scale, mRotations); }
    // The same with the given rotations in place of the queued ones (a mesh
    // shared by several plugs keeps no rotation of its own).
    void Draw(MeshVector translation, float scale, const std::vector<MeshRotation>& rotations) const;

    void ClearRotations() { mRotations.clear(); }
    void AddRotation(MeshRotation rotation) { mRotations.push_back(rotation); }

    std::vector<MeshVector> mVertices;
    std::vector<MeshVector> mNormals;
    std::vector<MeshFace> mFaces;
    std::vector<MeshRotation> mRotations;
};

} // namespace Norvane::DovetailV::GLCables
