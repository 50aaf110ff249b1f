// Reading P3D objects: the blocks and their offsets, the tables' capacity, damaged and short
// entries, and the lookup in the container.
#include "engine3d/p3d.h"

#include <gtest/gtest.h>

#include <memory>

#include "machine/machine.h"
#include "tests/engine3d/p3d_fixture.h"

namespace {

using engine3d::P3dObject;
using engine3d::P3dTexture;

std::unique_ptr<P3dObject> NewObject() {
    return std::make_unique<P3dObject>();
}

// Checks the parsed form of fixture::TwoFaces. An ASSERT that fails here leaves this helper only;
// the calling test goes on after it.
void ExpectTwoFaces(const P3dObject& o) {
    ASSERT_EQ(o.vertexCount, 4);
    ASSERT_EQ(o.faceCount, 2);
    EXPECT_EQ(o.vertices[1].x, 100);
    EXPECT_EQ(o.vertices[2].y, 100);
    EXPECT_EQ(o.vertices[3].z, 100);
    EXPECT_EQ(o.faces[0].shade, 0);  // the sentinel
    EXPECT_EQ(o.faces[1].c, 2);      // the file's first face is record 1
    EXPECT_EQ(o.faces[2].b, 3);
    // Vertex 0 is a corner of both faces, so its list holds 1 and 2 and then zeros. Vertex 2
    // belongs to face 1 alone and vertex 3 to face 2 alone.
    const auto& l0 = o.vertexInfo[0].list;
    EXPECT_EQ(l0.count, 2);
    EXPECT_EQ(l0.face[0], 1);
    EXPECT_EQ(l0.face[1], 2);
    EXPECT_EQ(l0.face[2], 0);
    EXPECT_EQ(o.vertexInfo[2].list.count, 1);
    EXPECT_EQ(o.vertexInfo[2].list.face[0], 1);
    EXPECT_EQ(o.vertexInfo[3].list.face[0], 2);
}

TEST(ParseP3d, ReadsEveryBlock) {
    auto o = NewObject();
    ASSERT_TRUE(engine3d::ParseP3d(fixture::P3dBytes(fixture::TwoFaces()), *o, P3dTexture::Skip));
    ExpectTwoFaces(*o);
}

// With texFlag 1 the texture block sits between faces and lists, moving the lists 4 * NV on.
TEST(ParseP3d, TextureBlockMovesTheLists) {
    fixture::Mesh mesh = fixture::TwoFaces();
    // One pair per vertex makes the block 4 * 4 = 16 bytes, so the lists start at byte 61 instead
    // of 45.
    mesh.texCoords = {{47, 0}, {208, 255}, {5, 6}, {7, 8}};
    auto o = NewObject();
    ASSERT_TRUE(engine3d::ParseP3d(fixture::P3dBytes(mesh, 1), *o, P3dTexture::Read));
    ExpectTwoFaces(*o);
    EXPECT_EQ(o->texCoords[0].u, 47);
    EXPECT_EQ(o->texCoords[1].u, 208);
    EXPECT_EQ(o->texCoords[1].v, 255);
    EXPECT_EQ(o->texCoords[3].v, 8);
}

// Sizes and list offsets of the three shipped objects.
TEST(P3dSize, ShippedObjectsSizesAndListOffsets) {
    struct Case {
        int nv, nf;
        bool texture;
        std::size_t size, lists;
    };
    // First case worked out: 5 header bytes + 6 * 432 + 8 * 864 = 9509 up to the lists, and 34 *
    // 432 = 14688 more make 24197. The last case repeats the textured counts without the texture
    // block.
    for (Case c :
         {Case{432, 864, false, 24197, 9509}, Case{414, 820, false, 23125, 9049},
          Case{488, 806, true, 27925, 11333}, Case{488, 806, false, 27925 - 4 * 488, 9381}}) {
        EXPECT_EQ(engine3d::P3dSize(c.nv, c.nf, c.texture), c.size);
        // The lists are the last block, 34 bytes per vertex (a 16-bit count and 16 slots), so
        // taking them off the total leaves their offset.
        EXPECT_EQ(engine3d::P3dSize(c.nv, c.nf, c.texture) - 34 * c.nv, c.lists);
    }
}

// 171 separate triangles: 513 vertices, one more than the tables hold.
fixture::Bytes TooManyVertices() {
    fixture::Mesh m;
    for (int t = 0; t < 171; ++t) {
        const auto x = static_cast<std::int16_t>(t);
        m.vertices.insert(m.vertices.end(), {{x, 0, 0}, {x, 1, 0}, {x, 0, 1}});
        // The last triangle uses vertices 510, 511 and 512, all valid among 513, so the vertex
        // count is the only reason to refuse the entry.
        const auto v = static_cast<std::uint16_t>(3 * t);
        m.faces.push_back(
            {v, static_cast<std::uint16_t>(v + 1), static_cast<std::uint16_t>(v + 2)});
    }
    return fixture::P3dBytes(m);
}

// 210 vertices in a ring, five rounds of (i, i+1, i+2): 1,050 faces, 15 per vertex.
fixture::Bytes TooManyFaces() {
    fixture::Mesh m;
    for (int i = 0; i < 210; ++i) m.vertices.push_back({static_cast<std::int16_t>(i), 0, 0});
    // A round puts vertex i in the three faces that start at i - 2, i - 1 and i. Five rounds make
    // 15, within the 16 list slots, so the lists stay valid and only the face count is too large.
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 210; ++i) {
            m.faces.push_back({static_cast<std::uint16_t>(i),
                               static_cast<std::uint16_t>((i + 1) % 210),
                               static_cast<std::uint16_t>((i + 2) % 210)});
        }
    }
    return fixture::P3dBytes(m);
}

// Every case leaves the empty object, even over an object read before.
TEST(ParseP3d, ShortOversizedAndDamagedEntriesGiveTheEmptyObject) {
    const fixture::Bytes good = fixture::P3dBytes(fixture::TwoFaces());
    // For this object the faces start at byte 29 and the lists at 45. The patch offsets below step
    // by 8 bytes per face and 34 per list.
    constexpr std::size_t kFaces = 5 + 6 * 4, kLists = kFaces + 8 * 2;
    const auto patched = [&](std::size_t offset, int value) {
        fixture::Bytes b = good;
        fixture::Poke16(b, offset, value);
        return b;
    };
    struct Case {
        const char* what;
        fixture::Bytes bytes;
    };
    // The corner patch turns the second face's c from 1 into 4, where 0 to 3 are valid. The list
    // patches change the count of vertex 2, the count of vertex 0 and the first two slots of
    // vertex 0; valid face numbers are 1 and 2.
    const Case cases[] = {
        {"empty", {}},
        {"header only", fixture::Bytes(good.begin(), good.begin() + 5)},
        {"one byte short", fixture::Bytes(good.begin(), good.end() - 1)},
        {"513 vertices", TooManyVertices()},
        {"1,050 faces", TooManyFaces()},
        {"corner = NV", patched(kFaces + 8 + 4, 4)},
        {"list count 0", patched(kLists + 2 * 34, 0)},
        {"list count 17", patched(kLists, 17)},
        {"listed face 0", patched(kLists + 2, 0)},
        {"listed face NF + 1", patched(kLists + 4, 3)},
    };
    for (const Case& c : cases) {
        auto o = NewObject();
        // Filling the object first makes the zero counts below prove that a failed parse clears
        // it.
        ASSERT_TRUE(engine3d::ParseP3d(good, *o, P3dTexture::Skip));
        EXPECT_FALSE(engine3d::ParseP3d(c.bytes, *o, P3dTexture::Skip)) << c.what;
        EXPECT_EQ(o->vertexCount, 0) << c.what;
        EXPECT_EQ(o->faceCount, 0) << c.what;
    }
    // A slot past the count is never read: whatever it holds, the object stands.
    auto o = NewObject();
    // Vertex 2 lists one face, so 999 lands in its unused second slot.
    EXPECT_TRUE(engine3d::ParseP3d(patched(kLists + 2 * 34 + 4, 999), *o, P3dTexture::Skip));
}

TEST(LoadP3d, FindsTheEntryInTheContainer) {
    machine::CreateLocal();
    // This changes the current directory, so the bare container names below find the file written
    // here. It has to stay alive until the last load.
    fixture::ScopedDirectory dir("engine3d-load");
    const fixture::Bytes object = fixture::P3dBytes(fixture::TwoFaces());
    fixture::WriteContainer(dir.path() / "ZORVEN.EXE",
                            {{"LAUNCH.EXE", fixture::Bytes(100, 0x90)},
                             {"DONUT.P3D", object},
                             {"SHORT.P3D", fixture::Bytes(object.begin(), object.end() - 34)},
                             {"PLAYLIST", {0}}});
    auto o = NewObject();
    // Both names differ in case from what was written, so neither lookup may depend on case.
    EXPECT_TRUE(engine3d::LoadP3d(*o, "Zorven.EXE", "donut.p3d"));
    ExpectTwoFaces(*o);

    struct Case {
        const char* container;
        const char* entry;
    };
    // In turn: an entry that is absent, an entry without its last 34 bytes (the list of vertex 3),
    // and a container that is absent.
    for (Case c : {Case{"ZORVEN.EXE", "smarty.p3d"}, Case{"ZORVEN.EXE", "short.p3d"},
                   Case{"MISSING.EXE", "donut.p3d"}}) {
        ASSERT_TRUE(engine3d::LoadP3d(*o, "ZORVEN.EXE", "DONUT.P3D"));
        EXPECT_FALSE(engine3d::LoadP3d(*o, c.container, c.entry)) << c.entry;
        EXPECT_EQ(o->vertexCount, 0);
        EXPECT_EQ(o->faceCount, 0);
    }
}

}  // namespace
