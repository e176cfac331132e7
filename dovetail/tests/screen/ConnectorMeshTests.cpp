// The plug meshes' OBJ reader: vertices, normals and faces of the subset it
// reads, as a table of small files, and the four shipped meshes.
#include "GLCables/ConnectorMesh.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Norvane::DovetailV::GLCables::ConnectorMesh;

// A row of expected results, matched by index with an input text. The corner indices are
// zero-based although OBJ counts from 1, so "f 3/1/1 2/1/1 1//2" is expected as vertices {2, 1, 0}
// and normals {0, 0, 1}.
struct MeshCase {
    const char* mName;
    const char* mText;
    size_t mVertices;
    size_t mNormals;
    size_t mFaces;
    // The first face's corners, when there is one.
    int64_t mFirstVertices[3];
    int64_t mFirstNormals[3];
};

const char* const kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

TEST(ConnectorMeshTest, ReadsTheObjSubset)
{
    // The three normals are identical, so only their indices tell which one a corner took.
    const std::string withNormals = std::string(kTriangle) + "vn 0 0 1\nvn 0 0 1\nvn 0 0 1\n";
    const MeshCase table[] = {
        {"v, vn and f with //", nullptr, 3, 3, 1, {0, 1, 2}, {0, 1, 2}},
        {"v/t/n corners", nullptr, 3, 3, 1, {2, 1, 0}, {0, 0, 1}},
        {"corners past the third are ignored", nullptr, 3, 3, 1, {0, 1, 2}, {2, 1, 0}},
        {"comments, groups and texture lines are ignored", nullptr, 3, 3, 1, {0, 1, 2}, {0, 1, 2}},
        {"corners without a normal get the face's own", nullptr, 3, 1, 1, {0, 1, 2}, {0, 0, 0}},
        {"faces outside the vertices or normals are skipped", nullptr, 3, 3, 1, {0, 1, 2}, {0, 1, 2}},
        {"malformed faces are skipped", nullptr, 3, 3, 0, {}, {}},
    };
    // The order must follow the table's rows. In the sixth text three faces point at vertex 4 of
    // 3, normal 4 of 3 and vertex 0, which leaves one face to count.
    const std::string texts[] = {
        withNormals + "f 1//1 2//2 3//3\n",
        withNormals + "vt 0 0\nf 3/1/1 2/1/1 1//2\n",
        withNormals + "f 1//3 2//2 3//1 1//1 2//2\n",
        "# a comment\no part\ng group\nvt 0.5 0.5\ns off\n" + withNormals + "usemtl chrome\nf 1//1 2//2 3//3\n",
        std::string(kTriangle) + "f 1 2 3\n",
        withNormals + "f 1//1 2//2 4//3\nf 1//1 2//4 3//3\nf 0//1 2//2 3//3\nf 1//1 2//2 3//3\n",
        withNormals + "f 1//1 2//2\nf a//1 2//2 3//3\nf 1//x 2//2 3//3\n",
    };
    // Catches a row added without its text, though not two entries swapped.
    static_assert(std::size(table) == std::size(texts));
    for (size_t i = 0; i < std::size(table); ++i) {
        const MeshCase& c = table[i];
        ConnectorMesh mesh;
        mesh.Parse(texts[i]);
        EXPECT_EQ(mesh.mVertices.size(), c.mVertices) << c.mName;
        EXPECT_EQ(mesh.mNormals.size(), c.mNormals) << c.mName;
        // Fatal, because the loop below indexes mFaces[0] and needs the count to be right.
        ASSERT_EQ(mesh.mFaces.size(), c.mFaces) << c.mName;
        if (c.mFaces == 0)
            continue;
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(mesh.mFaces[0].mVertices[k], c.mFirstVertices[k]) << c.mName << " corner " << k;
            EXPECT_EQ(mesh.mFaces[0].mNormals[k], c.mFirstNormals[k]) << c.mName << " corner " << k;
        }
    }
    // The face normal of the triangle in the xy plane points along z.
    ConnectorMesh own;
    // The edges (1, 0, 0) and (0, 1, 0) have the cross product (0, 0, 1); the opposite winding
    // would give -1.
    own.Parse(std::string(kTriangle) + "f 1 2 3\n");
    ASSERT_EQ(own.mNormals.size(), 1u);
    EXPECT_FLOAT_EQ(own.mNormals[0].z, 1.0f);
}

TEST(ConnectorMeshTest, AnUnreadableFileGivesAnEmptyMeshAndTheShippedMeshesRead)
{
    ConnectorMesh mesh;
    // The mesh is filled first, so the empty lists below prove that a failed Load drops the
    // earlier contents instead of keeping them.
    mesh.Parse(std::string(kTriangle) + "f 1 2 3\n");
    mesh.Load("/nonexistent/ConnectorPlastic.obj");
    EXPECT_TRUE(mesh.mVertices.empty());
    EXPECT_TRUE(mesh.mNormals.empty());
    EXPECT_TRUE(mesh.mFaces.empty());
    for (const char* name : {"ConnectorMetalConnector.obj", "ConnectorPlastic.obj", "ConnectorMetalRing.obj",
                             "ConnectorBlack.obj"}) {
        ConnectorMesh shipped;
        shipped.Load(std::string(PV_DOVETAIL_MODELS) + "/" + name);
        EXPECT_GT(shipped.mFaces.size(), 50u) << name;
        for (const auto& face : shipped.mFaces)
            for (size_t k = 0; k < 3; ++k) {
                // The cast turns a negative index into a huge size_t, so this one comparison
                // rejects both ends of the range.
                ASSERT_LT(static_cast<size_t>(face.mVertices[k]), shipped.mVertices.size()) << name;
                ASSERT_LT(static_cast<size_t>(face.mNormals[k]), shipped.mNormals.size()) << name;
            }
    }
}

} // namespace
