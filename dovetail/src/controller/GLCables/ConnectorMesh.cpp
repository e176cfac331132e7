/*
 * Turns OBJ text into flat lists of vertices, normals and triangles and draws them with
 * fixed-function OpenGL calls. Load hands the text of a file to Parse, which collects the faces
 * first and resolves them once the lists are complete. A face enters mFaces only when all its
 * indexes are in range, and Draw relies on that when it indexes the lists without a test.
 */
#include "ConnectorMesh.h"

#include <juce_opengl/juce_opengl.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

namespace Norvane::DovetailV::GLCables {

namespace {

// A corner "v", "v/t", "v//n" or "v/t/n": 0-based vertex and normal indexes
// (normal -1 when the corner names none); nothing for a malformed corner.
std::optional<std::pair<int64_t, int64_t>> ParseCorner(const std::string& corner)
{
    const size_t first = corner.find('/');
    const std::string vertex = corner.substr(0, first);
    std::string normal;
    if (first != std::string::npos) {
        const size_t second = corner.find('/', first + 1);
        if (second != std::string::npos)
            normal = corner.substr(second + 1);
    }
    try {
        size_t used = 0;
        const long long v = std::stoll(vertex, &used);
        if (used != vertex.size())
            return std::nullopt;
        long long n = 0;
        if (!normal.empty()) {
            n = std::stoll(normal, &used);
            if (used != normal.size())
                return std::nullopt;
        }
        // OBJ indexes start at 1: "7//3" gives (6, 2), and "7/5" gives (6, -1) because n stays 0.
        // An index that is negative in the text ends up below the ranges Parse accepts.
        return std::make_pair(static_cast<int64_t>(v) - 1, static_cast<int64_t>(n) - 1);
    } catch (const std::exception&) {
        // std::stoll throws for empty or non-numeric text and for a number that is out of range.
        return std::nullopt;
    }
}

MeshVector FaceNormal(const MeshVector& a, const MeshVector& b, const MeshVector& c)
{
    const MeshVector u{b.x - a.x, b.y - a.y, b.z - a.z};
    const MeshVector v{c.x - a.x, c.y - a.y, c.z - a.z};
    // The cross product of two edges, so the order of the corners decides the side: (0,0,0),
    // (1,0,0), (0,1,0) gives (0,0,1). A triangle without area keeps the zero vector, which avoids
    // a division by zero.
    MeshVector n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length > 0.0f && std::isfinite(length))
        n = {n.x / length, n.y / length, n.z / length};
    return n;
}

} // namespace

void ConnectorMesh::Load(const std::string& path)
{
    // Binary mode leaves a carriage return at the end of each CRLF line; Parse reads with >>,
    // which skips it as white space. A file that does not open gives empty text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in)
        text << in.rdbuf();
    Parse(text.str());
}

void ConnectorMesh::Parse(const std::string& text)
{
    mVertices.clear();
    mNormals.clear();
    mFaces.clear();
    // Faces are checked once everything is read: a face may come before the
    // vertices it names.
    struct Pending {
        std::array<std::pair<int64_t, int64_t>, 3> mCorners;
    };
    std::vector<Pending> pending;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "v" || kind == "vn") {
            MeshVector p;
            if (!(words >> p.x >> p.y >> p.z) || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                continue;
            (kind == "v" ? mVertices : mNormals).push_back(p);
        } else if (kind == "f") {
            Pending face;
            bool ok = true;
            // Three corners are read and the rest of the line is ignored, so the model has to be
            // triangulated beforehand.
            for (auto& corner : face.mCorners) {
                std::string word;
                if (!(words >> word)) {
                    ok = false;
                    break;
                }
                const auto parsed = ParseCorner(word);
                if (!parsed) {
                    ok = false;
                    break;
                }
                corner = *parsed;
            }
            if (ok)
                pending.push_back(face);
        }
    }
    // Both counts are taken before face normals are appended below, so a face cannot name a normal
    // that was made for another face.
    const auto vertexCount = static_cast<int64_t>(mVertices.size());
    const auto normalCount = static_cast<int64_t>(mNormals.size());
    for (const Pending& face : pending) {
        bool inside = true;
        bool needsFaceNormal = false;
        for (const auto& [v, n] : face.mCorners) {
            inside = inside && v >= 0 && v < vertexCount && n >= -1 && n < normalCount;
            needsFaceNormal = needsFaceNormal || n == -1;
        }
        if (!inside)
            continue;
        MeshFace out;
        int64_t own = -1;
        // One computed normal serves all corners of the face that lack one; the other corners keep
        // theirs. With 4 normals stored so far, own is 4.
        if (needsFaceNormal) {
            own = static_cast<int64_t>(mNormals.size());
            mNormals.push_back(FaceNormal(mVertices[static_cast<size_t>(face.mCorners[0].first)],
                                          mVertices[static_cast<size_t>(face.mCorners[1].first)],
                                          mVertices[static_cast<size_t>(face.mCorners[2].first)]));
        }
        for (size_t k = 0; k < 3; ++k) {
            out.mVertices[k] = face.mCorners[k].first;
            out.mNormals[k] = face.mCorners[k].second == -1 ? own : face.mCorners[k].second;
        }
        mFaces.push_back(out);
    }
}

void ConnectorMesh::Draw(MeshVector translation, float scale, const std::vector<MeshRotation>& rotations) const
{
    using namespace juce::gl;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPushMatrix();
    // OpenGL applies the last call to the vertices first: the rotations from last to first, then
    // the scale, then the translation.
    glTranslatef(translation.x, translation.y, translation.z);
    glScalef(scale, scale, scale);
    for (const MeshRotation& r : rotations)
        glRotatef(r.mDegrees, r.x, r.y, r.z);
    glBegin(GL_TRIANGLES);
    // Every index was checked when the mesh was read.
    for (const MeshFace& face : mFaces)
        for (size_t k = 0; k < 3; ++k) {
            const MeshVector& n = mNormals[static_cast<size_t>(face.mNormals[k])];
            const MeshVector& v = mVertices[static_cast<size_t>(face.mVertices[k])];
            // Exchanging y and z mirrors the mesh and reverses its winding. The viewer's
            // projection, with y pointing down, reverses it again, so with a positive scale
            // back-face culling still keeps the counter-clockwise faces.
            glNormal3f(n.x, n.z, n.y);
            glVertex3f(v.x, v.z, v.y);
        }
    glEnd();
    glPopMatrix();
}

} // namespace Norvane::DovetailV::GLCables
