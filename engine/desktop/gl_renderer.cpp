/*
 * Draws a frame with OpenGL 3.3: still batches, loose shapes, sky, sun shadows and particles, one
 * camera after another. Init must succeed with a current context before Draw does anything; it
 * links the programs and builds the unit meshes, which stay on the CPU. Draw first brings the
 * batches' buffers up to date, then DrawCamera sorts the visible shapes into runs, carries them
 * into world space, fills the shadow map if wanted, and draws solids before see-through shapes and
 * particles. The scratch arrays and the streaming buffer are shared by these steps, so a set of
 * runs must be drawn before the next is built.
 */
#include "engine/desktop/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/render/geometry.h"
#include "engine/render/texture.h"

namespace cc {
namespace {

constexpr float kPi = 3.14159265358979f;
// The shader's three light arrays are declared with the same 8; the two must change together.
constexpr int kMaxLights = 8;
// A round shape's width over its distance picks its mesh: above the first, the fine one
// (over about 150 pixels across at 720 lines and 60 degrees), above the second the middle
// one (over about 30 pixels), else the coarse one.
constexpr float kFineRatio = 0.25f;
// A ball 1 unit wide is fine at 3 units (0.33), middling at 10 (0.1) and coarse at 30 (0.033).
constexpr float kMiddleRatio = 0.05f;
// The sum of the attribute sizes in MakeWorldMesh (3 + 3 + 2 + 4) and the number of floats
// AppendShape writes per vertex; the three must agree.
constexpr int kBatchFloats = 12;      // world position, normal, texture coordinate, colour
constexpr int kParticleFloats = 8;   // position, size, colour

// Shapes reach the shader already in the world (see DrawCamera for why).
const char* kShapeVertex = R"(#version 330 core
layout(location = 0) in vec3 aWorld;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
  vWorld = aWorld;
  vNormal = aNormal;
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProjection * vec4(aWorld, 1.0);
}
)";

// A lamp fades with the square of what is left of its range: halfway out it gives a quarter. A
// spot's edge softens from the cone's cosine to a fifth of the way towards its axis, and a cosine
// below -1.5 skips the cone. Sunlit moves the point 0.08 along its normal and pulls its depth
// nearer by 0.0015 so a surface does not shadow itself; points outside the map count as lit. The
// normal is turned for back faces so that both sides of a plane are lit.
const char* kShapeFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform vec3 uCameraPosition;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform vec3 uFog;  // start, end, on
uniform int uLightCount;
uniform vec4 uLightPosition[8];  // xyz, range
uniform vec3 uLightColor[8];     // colour times intensity
uniform vec4 uLightSpot[8];      // direction, cosine of the half cone (-2: all round)
uniform sampler2D uTexture;
uniform bool uTextured;
uniform sampler2DShadow uShadowMap;
uniform mat4 uShadowMatrix;  // world to the sun's map: x, y and depth in 0..1
uniform bool uShadows;
out vec4 fragColor;
// How much of the sun reaches this point: 0 in the shadow of something nearer the sun.
float Sunlit(vec3 n) {
  if (!uShadows) return 1.0;
  vec4 s = uShadowMatrix * vec4(vWorld + n * 0.08, 1.0);
  if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
  return texture(uShadowMap, vec3(s.xy, s.z - 0.0015));
}
void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  // Most shapes are flat colour; a texture fetch is dear on a software renderer.
  vec4 base = uTextured ? vColor * texture(uTexture, vUv) : vColor;
  float facing = max(dot(n, uToSun), 0.0);
  vec3 light = uAmbient + uSunColor * facing * (facing > 0.0 ? Sunlit(n) : 1.0);
  for (int i = 0; i < uLightCount; ++i) {
    vec3 d = uLightPosition[i].xyz - vWorld;
    float dist = length(d);
    float range = uLightPosition[i].w;
    if (dist >= range) continue;
    vec3 l = d / max(dist, 1e-4);
    float falloff = 1.0 - dist / range;
    falloff *= falloff;
    float cone = 1.0;
    if (uLightSpot[i].w > -1.5) cone = smoothstep(uLightSpot[i].w, mix(uLightSpot[i].w, 1.0, 0.2), dot(-l, uLightSpot[i].xyz));
    light += uLightColor[i] * max(dot(n, l), 0.0) * falloff * cone;
  }
  vec3 color = base.rgb * light;
  if (uFog.z > 0.5) {
    float f = clamp((distance(vWorld, uCameraPosition) - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
    color = mix(color, uFogColor, f);
  }
  fragColor = vec4(color, base.a);
}
)";

// The sun's view of the frame's solid shapes: depth only.
const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aWorld;
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * vec4(aWorld, 1.0); }
)";
// Nothing to compute: depth is written by the fixed pipeline, and the shadow framebuffer has no
// colour target.
const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// The sky behind everything: a full-screen triangle coloured by the height of the view ray,
// from the haze at the horizon to a deeper blue overhead, the ground below in the haze.
const char* kSkyVertex = R"(#version 330 core
out vec2 vScreen;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vScreen = p;
  gl_Position = vec4(p, 0.9999, 1.0);
}
)";
// The ray goes from the camera to the pixel's point on the far plane, found by undoing the view
// and projection. Rays below the horizon are clamped to it and take the haze colour. The power of
// 400 shrinks the sun's glow to a small disc.
const char* kSkyFragment = R"(#version 330 core
in vec2 vScreen;
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uHorizon;
uniform vec3 uZenith;
uniform vec3 uToSun;
out vec4 fragColor;
void main() {
  vec4 far = uInverseViewProjection * vec4(vScreen, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - uCameraPosition);
  float up = clamp(dir.y, 0.0, 1.0);
  vec3 sky = mix(uHorizon, uZenith, pow(up, 0.6));
  float sun = pow(max(dot(dir, uToSun), 0.0), 400.0);
  fragColor = vec4(sky + vec3(1.0, 0.95, 0.8) * sun, 1.0);
}
)";

// Corners lie at -0.5 and 0.5, so the size is the quad's full width. Doubled, they run from -1 to
// 1 and give the fragment shader a distance of 1 at the puff's edge.
const char* kParticleVertex = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCentreSize;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
  vec3 world = aCentreSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * aCentreSize.w;
  vCorner = aCorner * 2.0;
  vColor = aColor;
  gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// Opacity falls with the square of the radius: three quarters remain halfway out, none at the rim.
// The quad's corners lie beyond 1 and are discarded.
const char* kParticleFragment = R"(#version 330 core
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
  // A soft round puff on the square quad.
  float r = length(vCorner);
  if (r > 1.0) discard;
  fragColor = vec4(vColor.rgb, vColor.a * (1.0 - r * r));
}
)";

// Whether a shader compiled or a program linked; otherwise the driver's log, after `what`.
bool Built(unsigned object, bool program, const char* what, std::string& error) {
  // The error text is touched on failure alone. A log longer than the buffer is cut, and GL ends
  // it with a zero.
  GLint ok = 0;
  if (program)
    glGetProgramiv(object, GL_LINK_STATUS, &ok);
  else
    glGetShaderiv(object, GL_COMPILE_STATUS, &ok);
  if (ok) return true;
  char log[1024] = {};
  if (program)
    glGetProgramInfoLog(object, sizeof log, nullptr, log);
  else
    glGetShaderInfoLog(object, sizeof log, nullptr, log);
  error = std::string(what) + log;
  return false;
}

// Gives 0 on failure with the shader already deleted; 0 is never a valid shader name, so callers
// can test for it.
unsigned Compile(GLenum kind, const char* source, std::string& error) {
  unsigned shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  if (Built(shader, false, "a shader does not compile: ", error)) return shader;
  glDeleteShader(shader);
  return 0;
}

unsigned Link(const char* vertex, const char* fragment, std::string& error) {
  unsigned vs = Compile(GL_VERTEX_SHADER, vertex, error);
  if (!vs) return 0;
  unsigned fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
  // The vertex shader has compiled by now and would be left behind without this.
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  unsigned program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Deleting an attached shader only marks it; GL keeps it until the program goes, so the program
  // needs no further care for its parts.
  glDeleteShader(vs);
  glDeleteShader(fs);
  if (Built(program, true, "the shaders do not link: ", error)) return program;
  glDeleteProgram(program);
  return 0;
}

// One vertex of the unit shapes: position, normal, texture coordinate, capsule half.
struct Vertex {
  float p[3];
  float n[3];
  float uv[2];
  // 1 for the upper half of a capsule, -1 for the lower, 0 in other shapes; AppendShape shifts a
  // vertex up or down by it. It is the ninth float, and AppendShape steps through the flattened
  // vertices nine at a time.
  float cap;
};

// Vertices are added first, and their returned indices are then joined into triangles, whose
// winding is settled from the vertices' normals.
struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<unsigned> indices;
  // Adds a triangle, turned so that it faces along `outward` (front faces are clockwise on
  // screen in our left-handed space; see Draw).
  void Triangle(unsigned a, unsigned b, unsigned c) {
    const Vector3 pa(vertices[a].p[0], vertices[a].p[1], vertices[a].p[2]);
    const Vector3 pb(vertices[b].p[0], vertices[b].p[1], vertices[b].p[2]);
    const Vector3 pc(vertices[c].p[0], vertices[c].p[1], vertices[c].p[2]);
    const Vector3 n(vertices[a].n[0] + vertices[b].n[0] + vertices[c].n[0],
                    vertices[a].n[1] + vertices[b].n[1] + vertices[c].n[1],
                    vertices[a].n[2] + vertices[b].n[2] + vertices[c].n[2]);
    // The cross product gives the side the corners face; if that is against the summed normals,
    // two corners change places. Callers can mostly ignore winding. Where the area is zero the
    // result is 0 and the given order stays, which matters for the capsule's middle band.
    if (glm::dot(glm::cross(pb - pa, pc - pa), n) < 0) std::swap(b, c);
    indices.insert(indices.end(), {a, b, c});
  }
  unsigned Add(Vector3 p, Vector3 n, float u, float v, float cap = 0) {
    vertices.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {u, v}, cap});
    return static_cast<unsigned>(vertices.size() - 1);
  }
};

MeshData Box() {
  MeshData m;
  // Each face has four vertices of its own, 24 in all, because a corner shared by three faces
  // could not hold three normals.
  for (int axis = 0; axis < 3; ++axis)
    for (int side = -1; side <= 1; side += 2) {
      Vector3 n(0);
      n[axis] = static_cast<float>(side);
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      unsigned first = 0;
      for (int corner = 0; corner < 4; ++corner) {
        Vector3 p(0);
        p[axis] = 0.5f * side;
        // The corners go round the face, (-,-), (+,-), (+,+), (-,+), so the triangles 0-1-2 and
        // 0-2-3 fill the square.
        const float cu = (corner == 1 || corner == 2) ? 0.5f : -0.5f;
        const float cv = corner >= 2 ? 0.5f : -0.5f;
        p[u] = cu;
        p[v] = cv;
        unsigned i = m.Add(p, n, cu + 0.5f, 0.5f - cv);
        if (corner == 0) first = i;
      }
      m.Triangle(first, first + 1, first + 2);
      m.Triangle(first, first + 2, first + 3);
    }
  return m;
}

// A sphere of diameter 1; for the capsule the equator ring is doubled, each half marked
// with the side it moves to.
MeshData Sphere(bool capsule, int slices, int stacks) {
  MeshData m;
  std::vector<std::vector<unsigned>> rings;
  for (int s = 0; s <= stacks; ++s) {
    const float phi = kPi * s / stacks;  // 0 at the top
    // The equator must be a ring of its own, so a capsule needs an even number of stacks. With 10
    // stacks it has 12 rings where the sphere has 11.
    const int copies = (capsule && s == stacks / 2) ? 2 : 1;
    for (int c = 0; c < copies; ++c) {
      std::vector<unsigned> ring;
      const float cap = !capsule ? 0.0f : (s < stacks / 2 || (s == stacks / 2 && c == 0)) ? 1.0f : -1.0f;
      // One vertex more than there are slices: the last lies on the first but has texture
      // coordinate 1 where the first has 0, so the picture does not run backwards across the seam.
      for (int i = 0; i <= slices; ++i) {
        const float theta = 2 * kPi * i / slices;
        Vector3 n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
        ring.push_back(m.Add(n * 0.5f, n, static_cast<float>(i) / slices, static_cast<float>(s) / stacks, cap));
      }
      rings.push_back(ring);
    }
  }
  for (size_t r = 0; r + 1 < rings.size(); ++r)
    for (int i = 0; i < slices; ++i) {
      unsigned a = rings[r][i], b = rings[r][i + 1], c = rings[r + 1][i + 1], d = rings[r + 1][i];
      // Between the capsule's two equator rings these triangles have no area until AppendShape
      // pulls the halves apart, so Triangle cannot turn them. The order a, b, c and a, c, d
      // already faces outward and must stay so, or the capsule's straight part would be culled.
      m.Triangle(a, b, c);
      m.Triangle(a, c, d);
    }
  return m;
}

MeshData Cylinder(int slices) {
  MeshData m;
  std::vector<unsigned> bottom, top;
  for (int i = 0; i <= slices; ++i) {
    const float t = 2 * kPi * i / slices;
    const Vector3 n(std::cos(t), 0, std::sin(t));
    const float u = static_cast<float>(i) / slices;
    bottom.push_back(m.Add(n * 0.5f + Vector3(0, -0.5f, 0), n, u, 1));
    top.push_back(m.Add(n * 0.5f + Vector3(0, 0.5f, 0), n, u, 0));
  }
  for (int i = 0; i < slices; ++i) {
    m.Triangle(bottom[i], bottom[i + 1], top[i + 1]);
    m.Triangle(bottom[i], top[i + 1], top[i]);
  }
  // The ends have vertices of their own, since the side's normals point outward and these point up
  // or down.
  for (float y : {-0.5f, 0.5f}) {
    const Vector3 up(0, y * 2, 0);
    const unsigned centre = m.Add(Vector3(0, y, 0), up, 0.5f, 0.5f);
    std::vector<unsigned> rim;
    for (int i = 0; i <= slices; ++i) {
      const float t = 2 * kPi * i / slices;
      const Vector3 n(std::cos(t), 0, std::sin(t));
      // Cuts a round piece out of the picture: the rim lies on a circle of radius 0.5 about its
      // centre.
      rim.push_back(m.Add(n * 0.5f + Vector3(0, y, 0), up, 0.5f + n.x * 0.5f, 0.5f + n.z * 0.5f));
    }
    for (int i = 0; i < slices; ++i) m.Triangle(centre, rim[i], rim[i + 1]);
  }
  return m;
}

MeshData FlatQuad() {
  MeshData m;
  const Vector3 up(0, 1, 0);
  unsigned a = m.Add({-0.5f, 0, -0.5f}, up, 0, 1);
  unsigned b = m.Add({0.5f, 0, -0.5f}, up, 1, 1);
  unsigned c = m.Add({0.5f, 0, 0.5f}, up, 1, 0);
  unsigned d = m.Add({-0.5f, 0, 0.5f}, up, 0, 0);
  // Wound to face up; the draw loops switch culling off for planes so that the underside shows as
  // well.
  m.Triangle(a, b, c);
  m.Triangle(a, c, d);
  return m;
}

// Gives -1 for a name the linked program does not use, and GL ignores values set at -1, so a
// uniform the driver dropped does no harm.
int Uniform(unsigned program, const char* name) { return glGetUniformLocation(program, name); }

// A vertex array of shapes already in the world: position, normal, texture coordinate, colour.
template <class M>
void MakeWorldMesh(M& mesh) {
  glGenVertexArrays(1, &mesh.vao);
  // The vertex array must be bound before the rest: it records the attribute layout and the index
  // buffer set below. It is still bound on return.
  glBindVertexArray(mesh.vao);
  glGenBuffers(1, &mesh.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
  glGenBuffers(1, &mesh.ibo);
  // This binding is stored in the vertex array, so later uploads of indices bind the array alone
  // and reach this buffer.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
  const GLsizei stride = kBatchFloats * sizeof(float);
  const int sizes[4] = {3, 3, 2, 4};
  size_t offset = 0;
  for (int a = 0; a < 4; ++a) {
    glEnableVertexAttribArray(a);
    // The pointer takes note of the buffer bound now; refilling that buffer later needs no new
    // setup.
    glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset * sizeof(float)));
    offset += sizes[a];
  }
}

// The unit shape (1 across, centred) carried to the world: the shape's box in its frame.
// Cylinders and capsules are size.x across and as tall as the box; a plane is size.x by
// size.z; a sphere fills its box.
Matrix4 UnitShapeToWorld(const ShapeDraw& s) {
  Vector3 scale = s.size;
  if (s.shape == MeshShape::Cylinder || s.shape == MeshShape::Capsule) scale.z = scale.x;
  // A plane's height is not used, but a zero here would flatten the middle column and leave
  // AppendShape without a normal to work from.
  if (s.shape == MeshShape::Plane) scale.y = 1;
  return s.world * Matrix4(Vector4(scale.x, 0, 0, 0), Vector4(0, scale.y, 0, 0), Vector4(0, 0, scale.z, 0),
                           Vector4(0, 0, 0, 1));
}

}  // namespace

GlRenderer::GlRenderer() = default;

GlRenderer::~GlRenderer() {
  // Without a finished Init no GL call is made. Otherwise the context the objects were made in has
  // to be current here.
  if (!ready_) return;
  glDeleteVertexArrays(1, &batch_.vao);
  glDeleteBuffers(1, &batch_.vbo);
  glDeleteBuffers(1, &batch_.ibo);
  for (auto& [id, b] : batchMeshes_) {
    glDeleteVertexArrays(1, &b.mesh.vao);
    glDeleteBuffers(1, &b.mesh.vbo);
    glDeleteBuffers(1, &b.mesh.ibo);
  }
  glDeleteVertexArrays(1, &quad_.vao);
  glDeleteBuffers(1, &quad_.vbo);
  glDeleteBuffers(1, &particleVbo_);
  glDeleteTextures(1, &whiteTexture_);
  for (auto& [key, cached] : textures_) glDeleteTextures(1, &cached.id);
  glDeleteProgram(shapeProgram_);
  glDeleteProgram(particleProgram_);
  glDeleteProgram(depthProgram_);
  glDeleteProgram(skyProgram_);
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  glDeleteTextures(1, &shadowTexture_);
}

bool GlRenderer::Init(std::string& error) {
  // A second call keeps what the first one built.
  if (ready_) return true;
  // The version comes as one number, major times ten plus minor, so 3.3 is 33 and the message
  // below splits it again.
  if (epoxy_gl_version() < 33) {
    error = "OpenGL 3.3 is needed; this context offers " + std::to_string(epoxy_gl_version() / 10) + "." +
            std::to_string(epoxy_gl_version() % 10);
    return false;
  }
  shapeProgram_ = Link(kShapeVertex, kShapeFragment, error);
  if (!shapeProgram_) return false;
  particleProgram_ = Link(kParticleVertex, kParticleFragment, error);
  if (!particleProgram_) return false;
  depthProgram_ = Link(kDepthVertex, kDepthFragment, error);
  if (!depthProgram_) return false;
  skyProgram_ = Link(kSkyVertex, kSkyFragment, error);
  if (!skyProgram_) return false;
  // The sun's depth map, read with the hardware's comparison and its four-sample blend.
  glGenTextures(1, &shadowTexture_);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
  // With no colour texture attached, the framebuffer must be told to draw and read none, or it
  // would not count as complete.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glDeleteFramebuffers(1, &shadowFbo_);
    // Zero doubles as the switch: DrawCamera tests it before casting shadows, and Init goes on
    // without them.
    shadowFbo_ = 0;  // no shadows on this driver
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The map waits on unit 1 for good (a depth sampler must never share a unit with a colour one).
  glUseProgram(shapeProgram_);
  // A sampler's unit is part of the program's state, so setting it once lasts for later frames.
  glUniform1i(Uniform(shapeProgram_, "uShadowMap"), 1);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  glActiveTexture(GL_TEXTURE0);
  glUseProgram(0);
  // The buffer must exist before BuildMeshes, which ties it to the particle quad's vertex array.
  glGenBuffers(1, &particleVbo_);
  BuildMeshes();
  glGenTextures(1, &whiteTexture_);
  glBindTexture(GL_TEXTURE_2D, whiteTexture_);
  // Stands for having no picture: TextureId returns it, and the draw loops compare against it to
  // turn texturing off in the shader.
  const std::uint8_t white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Set last, so Draw and the destructor do nothing after a failed Init.
  ready_ = true;
  return true;
}

void GlRenderer::BuildMeshes() {
  // The round shapes come three times: near, middling and far. The software renderer sets
  // up triangles on one thread, and far away a dozen faces read as round as a hundred.
  static_assert(static_cast<int>(MeshShape::Box) == 0 && static_cast<int>(MeshShape::Cylinder) == 1 &&
                static_cast<int>(MeshShape::Sphere) == 2 && static_cast<int>(MeshShape::Capsule) == 3 &&
                static_cast<int>(MeshShape::Plane) == 4);
  // Places 0 to 4 follow MeshShape; then come the three round shapes again, middling at 5 to 7 and
  // coarse at 8 to 10. DrawCamera therefore adds 4 or 7 to a round shape's number: a sphere is 2,
  // 6 or 9. Moving an entry breaks that sum.
  const MeshData data[kMeshCount] = {Box(),
                                     Cylinder(16),
                                     Sphere(false, 16, 10),
                                     Sphere(true, 16, 10),
                                     FlatQuad(),
                                     Cylinder(10),
                                     Sphere(false, 10, 6),
                                     Sphere(true, 10, 6),
                                     Cylinder(6),
                                     Sphere(false, 6, 4),
                                     Sphere(true, 6, 4)};
  for (int i = 0; i < kMeshCount; ++i) {
    // The meshes are kept as plain floats on the CPU, nine per vertex, because AppendShape
    // transforms them there; no vertex buffer holds the unit shapes.
    meshVertices_[i].clear();
    for (const Vertex& v : data[i].vertices)
      meshVertices_[i].insert(meshVertices_[i].end(), {v.p[0], v.p[1], v.p[2], v.n[0], v.n[1], v.n[2], v.uv[0], v.uv[1], v.cap});
    meshIndices_[i] = data[i].indices;
  }
  MakeWorldMesh(batch_);
  // In order round the square, as the triangle fan of the particles needs.
  const float corners[8] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
  glGenVertexArrays(1, &quad_.vao);
  glBindVertexArray(quad_.vao);
  glGenBuffers(1, &quad_.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, quad_.vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  // Attributes set from here on read the particle buffer, while attribute 0 keeps the corners;
  // each pointer holds the buffer bound when it was set.
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  const GLsizei particleStride = kParticleFloats * sizeof(float);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, particleStride, nullptr);
  // Advances once per particle and not per corner, so the four corners share one centre, size and
  // colour.
  glVertexAttribDivisor(1, 1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, particleStride, reinterpret_cast<void*>(4 * sizeof(float)));
  glVertexAttribDivisor(2, 1);
  glBindVertexArray(0);
}

unsigned GlRenderer::TextureId(const std::shared_ptr<Texture>& texture) {
  // Pixels are four bytes each, and a 64 by 64 picture needs 16384 of them. With fewer the upload
  // would read past the end of the vector, so such a picture counts as none.
  if (!texture || texture->width <= 0 || texture->height <= 0 ||
      texture->pixels.size() < static_cast<size_t>(texture->width) * texture->height * 4)
    return whiteTexture_;
  // Found by address, with the pixels uploaded on first use. Later changes to the pixels of a
  // picture already in the cache are not picked up here.
  auto it = textures_.find(texture.get());
  // A freed picture's address can come back for a new one: the weak owner tells them apart.
  if (it != textures_.end() && it->second.owner.lock() == texture) return it->second.id;
  if (it != textures_.end()) {
    glDeleteTextures(1, &it->second.id);
    textures_.erase(it);
  }
  unsigned id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width, texture->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               texture->pixels.data());
  // Needs the full-size image in place first. The mipmapped filter set below would find the
  // texture incomplete without these levels.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  const GLint wrap = texture->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  textures_[texture.get()] = {texture, id};
  return id;
}

// Appends one shape, moved into the world, to arrays that may already hold others. The colour goes
// into each vertex, so shapes of different colours can share a draw.
void GlRenderer::AppendShape(const ShapeDraw& s, int mesh, std::vector<float>& vertices,
                             std::vector<unsigned>& indices) const {
  const std::vector<float>& mv = meshVertices_[mesh];
  const Matrix4 m = UnitShapeToWorld(s);
  const Vector3 c0(m[0]), c1(m[1]), c2(m[2]), c3(m[3]);
  // Inverse transpose of a rotation-and-scale matrix: divide by each axis's scale squared.
  const Vector3 n0 = c0 / std::max(glm::dot(c0, c0), 1e-12f), n1 = c1 / std::max(glm::dot(c1, c1), 1e-12f),
                n2 = c2 / std::max(glm::dot(c2, c2), 1e-12f);
  // The unit capsule is a sphere split at its equator; the halves move apart so the ends
  // stay round however tall the shape is.
  const bool capsule = s.shape == MeshShape::Capsule;
  // Width over height. A capsule wider than it is tall is held at 1, where the halves do not move
  // and it is a squashed sphere.
  const float ratio = capsule ? std::min(glm::length(c0) / std::max(glm::length(c1), 1e-6f), 1.0f) : 1.0f;
  // The number of vertices already there; the mesh's own indices count from 0 and are shifted by
  // it.
  const unsigned base = static_cast<unsigned>(vertices.size() / kBatchFloats);
  for (size_t v = 0; v < mv.size(); v += 9) {
    const float px = mv[v], pz = mv[v + 2];
    // For width 0.5 and height 2 the ratio is 0.25: the top goes to 0.5 * 0.25 + 0.5 * 0.75 = 0.5
    // and stays at the end, while the upper equator goes to 0.375, which is 0.75 in the world.
    // That leaves a cap 0.25 high, equal to the radius.
    const float py = capsule ? mv[v + 1] * ratio + mv[v + 8] * 0.5f * (1 - ratio) : mv[v + 1];
    const Vector3 w = c0 * px + c1 * py + c2 * pz + c3;
    const Vector3 n = n0 * mv[v + 3] + n1 * mv[v + 4] + n2 * mv[v + 5];
    vertices.insert(vertices.end(),
                    {w.x, w.y, w.z, n.x, n.y, n.z, mv[v + 6], mv[v + 7], s.color.r, s.color.g, s.color.b, s.color.a});
  }
  for (unsigned index : meshIndices_[mesh]) indices.push_back(base + index);
}

// Keeps one buffer per batch id across frames and refills it when the batch's revision changes. A
// batch whose shapes change under the same revision keeps its old picture.
void GlRenderer::SyncBatches(const RenderFrame& frame) {
  // Marks all as missing; the loop over the frame's batches sets the mark again, and what remains
  // unmarked at the end is freed.
  for (auto& [id, b] : batchMeshes_) b.listed = false;
  for (const ShapeBatch& batch : frame.batches) {
    BatchMesh& b = batchMeshes_[batch.id];
    b.listed = true;
    if (b.mesh.vao && b.revision == batch.revision) continue;
    if (!b.mesh.vao) MakeWorldMesh(b.mesh);
    b.revision = batch.revision;
    // Runs of one mesh and one picture, as the shapes one by one are drawn.
    std::vector<const ShapeDraw*> order;
    order.reserve(batch.shapes->size());
    for (const ShapeDraw& s : *batch.shapes) order.push_back(&s);
    // Sorting brings equal shapes and pictures together so the fewest runs result. The address
    // serves just to group the pictures.
    std::stable_sort(order.begin(), order.end(), [](const ShapeDraw* a, const ShapeDraw* c) {
      if (a->shape != c->shape) return a->shape < c->shape;
      return a->texture.get() < c->texture.get();
    });
    scratch_.clear();
    indices_.clear();
    b.runs.clear();
    for (const ShapeDraw* s : order) {
      if (b.runs.empty() || b.runs.back().shape != s->shape || b.runs.back().texture != s->texture)
        b.runs.push_back({indices_.size(), 0, s->shape, s->texture});
      // Uses the finest mesh: the buffer serves all cameras at any distance, so there is no single
      // distance to choose by.
      AppendShape(*s, std::clamp(static_cast<int>(s->shape), 0, 4), scratch_, indices_);
      // Runs are ranges of one index buffer; the length grows with each shape appended.
      b.runs.back().indexCount = indices_.size() - b.runs.back().firstIndex;
    }
    b.mesh.indexCount = static_cast<int>(indices_.size());
    // Brings the index buffer with it. The vertex buffer's binding is not part of a vertex array
    // and is set separately.
    glBindVertexArray(b.mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.mesh.vbo);
    glBufferData(GL_ARRAY_BUFFER, scratch_.size() * sizeof(float), scratch_.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices_.size() * sizeof(unsigned), indices_.data(), GL_STATIC_DRAW);
  }
  for (auto it = batchMeshes_.begin(); it != batchMeshes_.end();) {
    // Erasing gives the next iterator, so the loop steps on by itself only when it keeps the
    // entry.
    if (it->second.listed) {
      ++it;
      continue;
    }
    glDeleteVertexArrays(1, &it->second.mesh.vao);
    glDeleteBuffers(1, &it->second.mesh.vbo);
    glDeleteBuffers(1, &it->second.mesh.ibo);
    it = batchMeshes_.erase(it);
  }
  glBindVertexArray(0);
}

void GlRenderer::Draw(const RenderFrame& frame, const std::vector<ShapeDraw>& extraShapes, int width, int height) {
  drawCalls_ = 0;
  if (!ready_) return;
  // Must come before the cameras, which look the batches up and skip those without indices.
  SyncBatches(frame);
  glViewport(0, 0, width, height);
  // Both settings affect the clear below: a scissor would confine it to a rectangle, and a closed
  // depth mask would leave the old depths.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The cameras draw in list order over one another. The index goes along because it is the
  // camera's bit in seenBy.
  for (size_t i = 0; i < frame.cameras.size(); ++i)
    if (frame.cameras[i].targetDisplay == 0) DrawCamera(frame, extraShapes, i, height);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
  glBindVertexArray(0);
  // Drop the pictures nobody holds any more.
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.owner.expired()) {
      glDeleteTextures(1, &it->second.id);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

void GlRenderer::DrawCamera(const RenderFrame& frame, const std::vector<ShapeDraw>& extra, size_t index,
                            int height) {
  const CameraView& cam = frame.cameras[index];
  const int x = static_cast<int>(std::lround(cam.pixelRect.x));
  const int w = static_cast<int>(std::lround(cam.pixelRect.width));
  // The height is also needed to turn the rectangle over: in a window of 720 rows, one at the top
  // with height 360 starts at 720 - 0 - 360 = 360 for GL.
  const int h = static_cast<int>(std::lround(cam.pixelRect.height));
  // The description measures from the top of the screen, GL from the bottom.
  const int y = height - static_cast<int>(std::lround(cam.pixelRect.y)) - h;
  if (w <= 0 || h <= 0) return;
  glViewport(x, y, w, h);
  glScissor(x, y, w, h);
  // The viewport does not limit a clear; without the scissor this camera would wipe its
  // neighbours' parts of the screen.
  glEnable(GL_SCISSOR_TEST);
  // A background with no opacity keeps what the cameras before this one drew.
  if (cam.clearColor.a > 0) {
    glClearColor(cam.clearColor.r, cam.clearColor.g, cam.clearColor.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else {
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  // A map camera shows the map picture, which the widget layer draws over its part of the screen.
  if (cam.map) return;

  const Matrix4 viewProjection = cam.projection * cam.view;
  // The last column of the inverted view is where the camera stands in the world.
  const Vector3 cameraPosition = Vector3(glm::inverse(cam.view)[3]);
  if (cam.skybox) {
    const Matrix4 inverse = glm::inverse(viewProjection);
    // The stored direction is the way the light travels; the shaders want the way towards the sun.
    const Vector3 sunward = -glm::normalize(atmosphere.defaultSunDirection);
    glUseProgram(skyProgram_);
    glUniformMatrix4fv(Uniform(skyProgram_, "uInverseViewProjection"), 1, GL_FALSE, &inverse[0][0]);
    glUniform3fv(Uniform(skyProgram_, "uCameraPosition"), 1, &cameraPosition[0]);
    glUniform3f(Uniform(skyProgram_, "uHorizon"), atmosphere.horizon.r, atmosphere.horizon.g, atmosphere.horizon.b);
    glUniform3f(Uniform(skyProgram_, "uZenith"), atmosphere.zenith.r, atmosphere.zenith.g, atmosphere.zenith.b);
    glUniform3fv(Uniform(skyProgram_, "uToSun"), 1, &sunward[0]);
    // The sky neither tests nor writes depth, so whatever is drawn after it covers it.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
    // The sky's shader makes its corners from the vertex number, but a core context draws nothing
    // without a vertex array bound.
    glBindVertexArray(quad_.vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++drawCalls_;
    glDepthMask(GL_TRUE);
  }
  // Shifting by 32 or more is undefined, so cameras beyond the 32nd get no bit and go by the layer
  // alone.
  const std::uint32_t bit = index < 32 ? (1u << index) : 0u;
  auto seen = [&](const ShapeDraw& s) {
    return bit ? (s.seenBy & bit) != 0 : cam.cullingMask.Contains(s.layer);
  };

  // Sort what this camera sees into runs of one shape and one picture, opaque first, then
  // see-through shapes far to near so what is behind them shows.
  struct Item {
    // Points into the caller's lists, which is enough because an item does not outlive this call.
    const ShapeDraw* shape;
    float distance;
    int mesh;
  };
  std::vector<Item> opaque, blended;
  auto collect = [&](const std::vector<ShapeDraw>& list) {
    for (const ShapeDraw& s : list) {
      if (!seen(s)) continue;
      const float distance = glm::distance(Vector3(s.world[3]), cameraPosition);
      int mesh = std::clamp(static_cast<int>(s.shape), 0, 4);
      if (mesh >= 1 && mesh <= 3) {
        // Width, not height: how many faces a round outline needs depends on how wide it is.
        const Matrix4 m = UnitShapeToWorld(s);
        const float size = std::max(glm::length(Vector3(m[0])), glm::length(Vector3(m[2])));
        // The narrower limit is tested first; a shape below it is below the other as well.
        if (size < distance * kMiddleRatio)
          mesh += 7;
        else if (size < distance * kFineRatio)
          mesh += 4;
      }
      // Just under 1, so an alpha that rounding has moved slightly still counts as opaque.
      if (s.color.a < 0.999f)
        blended.push_back({&s, distance, mesh});
      else
        opaque.push_back({&s, distance, mesh});
    }
  };
  collect(frame.shapes);
  collect(extra);
  std::sort(opaque.begin(), opaque.end(), [](const Item& a, const Item& b) {
    // Mesh first, then picture: buildRuns joins neighbours only, so equal ones have to stand
    // together.
    if (a.mesh != b.mesh) return a.mesh < b.mesh;
    if (a.shape->texture != b.shape->texture) return a.shape->texture.get() < b.shape->texture.get();
    // Near to far within a run, so hidden surfaces fail the depth test before shading.
    return a.distance < b.distance;
  });
  std::sort(blended.begin(), blended.end(), [](const Item& a, const Item& b) { return a.distance > b.distance; });

  // Uniform values go to the program in use, so this stays ahead of them.
  glUseProgram(shapeProgram_);
  glUniformMatrix4fv(Uniform(shapeProgram_, "uViewProjection"), 1, GL_FALSE, &viewProjection[0][0]);
  glUniform3fv(Uniform(shapeProgram_, "uCameraPosition"), 1, &cameraPosition[0]);
  // The first directional light is the sun; the others add up as lamps.
  Vector3 toSun = -glm::normalize(atmosphere.defaultSunDirection);
  Vector3 sunColor(atmosphere.defaultSunColor.r, atmosphere.defaultSunColor.g, atmosphere.defaultSunColor.b);
  bool haveSun = false;
  float lightPos[kMaxLights * 4] = {}, lightColor[kMaxLights * 3] = {}, lightSpot[kMaxLights * 4] = {};
  int lamps = 0;
  std::vector<const LightDraw*> nearby;
  for (const LightDraw& l : frame.lights) {
    const Vector3 c = Vector3(l.color.r, l.color.g, l.color.b) * std::max(l.intensity, 0.0f);
    if (l.type == LightType::Directional) {
      if (haveSun) {
        sunColor += c * 0.5f;  // a second sun only brightens
      } else {
        haveSun = true;
        // A direction of zero length cannot be normalised, and the sun then stands straight
        // overhead.
        toSun = glm::length(l.direction) > 0 ? -glm::normalize(l.direction) : Vector3(0, 1, 0);
        sunColor = c;
      }
      continue;
    }
    if (l.range > 0 && l.intensity > 0) nearby.push_back(&l);
  }
  // A street has more lamps than the shader takes: those whose light comes nearest to where
  // the camera looks, a little ahead of it, are the ones that show.
  if (nearby.size() > static_cast<size_t>(kMaxLights)) {
    // The third column of the inverted view is the camera's forward axis; the point lies 12 units
    // along it.
    const Vector3 focus = cameraPosition + Vector3(glm::inverse(cam.view)[2]) * 12.0f;
    // Distance less range, so a strong lamp can beat a nearer weak one: 20 away with range 15
    // gives 5, 8 away with range 2 gives 6.
    auto reach = [&](const LightDraw* l) { return glm::distance(l->position, focus) - l->range; };
    // Puts the eight lowest in front without sorting them; their order does not matter, as the
    // shader adds them up.
    std::nth_element(nearby.begin(), nearby.begin() + kMaxLights, nearby.end(),
                     [&](const LightDraw* a, const LightDraw* b) { return reach(a) < reach(b); });
    nearby.resize(kMaxLights);
  }
  for (const LightDraw* lamp : nearby) {
    const LightDraw& l = *lamp;
    const Vector3 c = Vector3(l.color.r, l.color.g, l.color.b) * std::max(l.intensity, 0.0f);
    lightPos[lamps * 4 + 0] = l.position.x;
    lightPos[lamps * 4 + 1] = l.position.y;
    lightPos[lamps * 4 + 2] = l.position.z;
    lightPos[lamps * 4 + 3] = l.range;
    lightColor[lamps * 3 + 0] = c.x;
    lightColor[lamps * 3 + 1] = c.y;
    lightColor[lamps * 3 + 2] = c.z;
    const Vector3 d = glm::length(l.direction) > 0 ? glm::normalize(l.direction) : Vector3(0, 0, 1);
    lightSpot[lamps * 4 + 0] = d.x;
    lightSpot[lamps * 4 + 1] = d.y;
    lightSpot[lamps * 4 + 2] = d.z;
    // The angle is the whole cone, so 60 degrees gives cos 30 = 0.866. The clamp keeps the cone
    // open and below a half space. Other lamps get -2, which no cosine can be.
    lightSpot[lamps * 4 + 3] =
        l.type == LightType::Spot ? std::cos(std::clamp(l.spotAngle, 1.0f, 179.0f) * 0.5f * mathf::Deg2Rad) : -2.0f;
    ++lamps;
  }
  // Sun shadows for a camera that looks along the ground (not the maps' cameras overhead):
  // an orthographic view from the sun over a square round the ground ahead of the camera.
  const Vector3 forward = Vector3(glm::inverse(cam.view)[2]);
  // Up to about 64 degrees off the horizon. The limit also keeps the forward vector from losing
  // all its length when its height is dropped below.
  const bool shadows = cam.skybox && atmosphere.shadows && shadowFbo_ && std::abs(forward.y) < 0.9f;
  Matrix4 sunViewProjection(1);
  if (shadows) {
    const float reach = atmosphere.shadowDistance;
    // With a reach of 100 the square is 200 wide and centred 60 ahead, so most of it lies in front
    // of the camera.
    Vector3 focus = cameraPosition + glm::normalize(Vector3(forward.x, 0, forward.z)) * (reach * 0.6f);
    focus.y = 0;
    // Looking along the up vector would leave the view without a sideways axis, so a sun near the
    // vertical takes another one.
    const Vector3 up = std::abs(toSun.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
    // From 400 units away, depths 1 to 800 cover about 400 units on either side of the focus.
    const Matrix4 sunView = glm::lookAtLH(focus + toSun * 400.0f, focus, up);
    const Matrix4 sunProjection = glm::orthoLH_NO(-reach, reach, -reach, reach, 1.0f, 800.0f);
    sunViewProjection = sunProjection * sunView;
    // Clip space (-1..1 each way) to the map's 0..1.
    const Matrix4 toMap(Vector4(0.5f, 0, 0, 0), Vector4(0, 0.5f, 0, 0), Vector4(0, 0, 0.5f, 0),
                        Vector4(0.5f, 0.5f, 0.5f, 1));
    const Matrix4 shadowMatrix = toMap * sunViewProjection;
    glUniformMatrix4fv(Uniform(shapeProgram_, "uShadowMatrix"), 1, GL_FALSE, &shadowMatrix[0][0]);
  }
  glUniform3fv(Uniform(shapeProgram_, "uToSun"), 1, &toSun[0]);
  glUniform3fv(Uniform(shapeProgram_, "uSunColor"), 1, &sunColor[0]);
  glUniform3f(Uniform(shapeProgram_, "uAmbient"), atmosphere.ambient.r, atmosphere.ambient.g, atmosphere.ambient.b);
  // Distant shapes fade into what lies behind them: the horizon under a sky, else the background
  // colour.
  const Color haze = cam.skybox ? atmosphere.horizon : cam.clearColor;
  glUniform3f(Uniform(shapeProgram_, "uFogColor"), haze.r, haze.g, haze.b);
  // A negative value means the camera has no setting of its own and takes the atmosphere's.
  const float fogStart = cam.fogStart >= 0 ? cam.fogStart : atmosphere.fogStart;
  const float fogEnd = cam.fogEnd >= 0 ? cam.fogEnd : atmosphere.fogEnd;
  glUniform3f(Uniform(shapeProgram_, "uFog"), fogStart, fogEnd, atmosphere.fog ? 1.0f : 0.0f);
  glUniform1i(Uniform(shapeProgram_, "uLightCount"), lamps);
  // Full arrays are sent; entries past the count are zero and the shader's loop does not reach
  // them.
  glUniform4fv(Uniform(shapeProgram_, "uLightPosition"), kMaxLights, lightPos);
  glUniform3fv(Uniform(shapeProgram_, "uLightColor"), kMaxLights, lightColor);
  glUniform4fv(Uniform(shapeProgram_, "uLightSpot"), kMaxLights, lightSpot);
  glUniform1i(Uniform(shapeProgram_, "uTexture"), 0);
  // Looked up once here because it is set again for each run.
  const int texturedUniform = Uniform(shapeProgram_, "uTextured");
  glActiveTexture(GL_TEXTURE0);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // Outward faces turn clockwise on screen under a left-handed projection.
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);

  // The software renderer pays dearly for every instance of an instanced draw, so the
  // shapes are carried into the world here, on the CPU (a few dozen vertices each), and
  // each run of one mesh and one picture is a single plain draw.
  struct Run {
    size_t firstIndex, indexCount;
    // The run's first shape, which speaks for the shape and picture that all of the run share.
    const ShapeDraw* shape;
  };
  // Fills the shared scratch arrays and the streaming buffer, replacing what the last call put
  // there. Runs built earlier point into data that is gone after the next call, so draw them
  // first.
  auto buildRuns = [&](const std::vector<Item>& items, bool oneByOne) {
    std::vector<Run> runs;
    // Leaves the shared arrays as they were, so their size says nothing after an empty call.
    if (items.empty()) return runs;
    scratch_.clear();
    indices_.clear();
    for (size_t start = 0; start < items.size();) {
      const ShapeDraw& first = *items[start].shape;
      size_t end = start + 1;
      // With oneByOne each item becomes a run of its own, in the order given, so the far-to-near
      // order holds.
      if (!oneByOne)
        while (end < items.size() && items[end].mesh == items[start].mesh &&
               items[end].shape->texture == first.texture)
          ++end;
      const int kind = items[start].mesh;
      Run run{indices_.size(), 0, &first};
      for (size_t i = start; i < end; ++i) AppendShape(*items[i].shape, kind, scratch_, indices_);
      run.indexCount = indices_.size() - run.firstIndex;
      runs.push_back(run);
      start = end;
    }
    glBindVertexArray(batch_.vao);
    glBindBuffer(GL_ARRAY_BUFFER, batch_.vbo);
    glBufferData(GL_ARRAY_BUFFER, scratch_.size() * sizeof(float), scratch_.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices_.size() * sizeof(unsigned), indices_.data(), GL_STREAM_DRAW);
    return runs;
  };
  // Draws from the vertex array bound at the time, so batch_ must be bound before the call.
  auto drawRuns = [&](const std::vector<Run>& runs) {
    for (const Run& run : runs) {
      // A flat plane is seen from both sides; closed shapes show only their outsides.
      if (run.shape->shape == MeshShape::Plane)
        glDisable(GL_CULL_FACE);
      else
        glEnable(GL_CULL_FACE);
      const unsigned texture = TextureId(run.shape->texture);
      glUniform1i(texturedUniform, texture != whiteTexture_ ? 1 : 0);
      glBindTexture(GL_TEXTURE_2D, texture);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(run.firstIndex * sizeof(unsigned)));
      ++drawCalls_;
    }
  };
  // The batches of still shapes whose boxes this camera's view meets.
  std::vector<const BatchMesh*> batches;
  const Frustum view = Frustum::FromMatrix(viewProjection);
  for (const ShapeBatch& batch : frame.batches) {
    if (!cam.cullingMask.Contains(batch.layer) || !view.Intersects(batch.bounds)) continue;
    // The pointers gathered here stay good through this call, since batches are added and removed
    // only in SyncBatches.
    auto it = batchMeshes_.find(batch.id);
    if (it != batchMeshes_.end() && it->second.mesh.indexCount > 0) batches.push_back(&it->second);
  }
  glDisable(GL_BLEND);
  const std::vector<Run> solid = buildRuns(opaque, false);
  // Taken now because the arrays are refilled for the see-through shapes, and zero when buildRuns
  // returned early.
  const size_t looseIndices = solid.empty() ? 0 : indices_.size();
  // The casters are the solid shapes and batches gathered for this camera. See-through shapes are
  // not in these lists and throw no shadow.
  if (shadows && (looseIndices > 0 || !batches.empty())) {
    // The sun's depth map of the same solid shapes, then back to this camera.
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, kShadowSize, kShadowSize);
    // Still on from the camera's rectangle; it would keep the clear and the drawing from reaching
    // all of the map.
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_DEPTH_BUFFER_BIT);
    glUseProgram(depthProgram_);
    glUniformMatrix4fv(Uniform(depthProgram_, "uViewProjection"), 1, GL_FALSE, &sunViewProjection[0][0]);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths slightly away from the sun, more on steep slopes, so that lit
    // surfaces do not speckle themselves with shadow.
    glPolygonOffset(2.0f, 4.0f);
    for (const BatchMesh* b : batches) {
      glBindVertexArray(b->mesh.vao);
      // The whole batch goes in one call: depth needs no pictures, so its runs do not matter here.
      glDrawElements(GL_TRIANGLES, b->mesh.indexCount, GL_UNSIGNED_INT, nullptr);
      ++drawCalls_;
    }
    if (looseIndices > 0) {
      glBindVertexArray(batch_.vao);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(looseIndices), GL_UNSIGNED_INT, nullptr);
      ++drawCalls_;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    // Back to the window's framebuffer, with the viewport, scissor and program the pass replaced.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(x, y, w, h);
    glScissor(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);
    glUseProgram(shapeProgram_);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    // Unit 0 has to be active again, as TextureId and the draw loops bind pictures on whichever
    // unit is.
    glActiveTexture(GL_TEXTURE0);
  }
  // Must follow the return to the shape program, since the depth pass uses another one.
  glUniform1i(Uniform(shapeProgram_, "uShadows"), shadows ? 1 : 0);
  for (const BatchMesh* b : batches) {
    glBindVertexArray(b->mesh.vao);
    for (const BatchRun& run : b->runs) {
      if (run.shape == MeshShape::Plane)
        glDisable(GL_CULL_FACE);
      else
        glEnable(GL_CULL_FACE);
      const unsigned texture = TextureId(run.texture);
      glUniform1i(texturedUniform, texture != whiteTexture_ ? 1 : 0);
      glBindTexture(GL_TEXTURE_2D, texture);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(run.firstIndex * sizeof(unsigned)));
      ++drawCalls_;
    }
  }
  // The loop above leaves a batch's vertex array bound, and the loose runs would read its indices.
  glBindVertexArray(batch_.vao);
  drawRuns(solid);
  // The see-through shapes that follow take full sunlight.
  glUniform1i(Uniform(shapeProgram_, "uShadows"), 0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // They are still hidden by solid shapes but leave no depth, so one pane does not block what is
  // drawn after it.
  glDepthMask(GL_FALSE);
  drawRuns(buildRuns(blended, true));

  // Particles: soft quads turned to the camera, far to near, not writing depth.
  std::vector<std::pair<float, const ParticleDraw*>> particles;
  for (const ParticleDraw& p : frame.particles)
    if (cam.cullingMask.Contains(p.layer)) particles.push_back({glm::distance(p.position, cameraPosition), &p});
  if (!particles.empty()) {
    // Distance is measured once per particle and sorted on, far first, since blending depends on
    // the order.
    std::sort(particles.begin(), particles.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    scratch_.resize(particles.size() * kParticleFloats);
    for (size_t i = 0; i < particles.size(); ++i) {
      const ParticleDraw& p = *particles[i].second;
      // The layout the vertex array expects: centre and size as one group of four, colour as the
      // next.
      float* out = &scratch_[i * kParticleFloats];
      out[0] = p.position.x;
      out[1] = p.position.y;
      out[2] = p.position.z;
      out[3] = p.size;
      out[4] = p.color.r;
      out[5] = p.color.g;
      out[6] = p.color.b;
      out[7] = p.color.a;
    }
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    glBufferData(GL_ARRAY_BUFFER, scratch_.size() * sizeof(float), scratch_.data(), GL_STREAM_DRAW);
    glUseProgram(particleProgram_);
    glUniformMatrix4fv(Uniform(particleProgram_, "uViewProjection"), 1, GL_FALSE, &viewProjection[0][0]);
    // The camera's right and up axes in the world: the rows of the view's rotation.
    const Vector3 right(cam.view[0][0], cam.view[1][0], cam.view[2][0]);
    const Vector3 up(cam.view[0][1], cam.view[1][1], cam.view[2][1]);
    glUniform3fv(Uniform(particleProgram_, "uRight"), 1, &right[0]);
    glUniform3fv(Uniform(particleProgram_, "uUp"), 1, &up[0]);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(quad_.vao);
    // One instance per particle, drawn in buffer order, so the sorting above survives in a single
    // call.
    glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, static_cast<GLsizei>(particles.size()));
    ++drawCalls_;
  }
  // The next camera's depth clear needs the mask open; the rest returns to the state the sky and
  // later drawing start from.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
}

std::vector<std::uint8_t> ReadScreenPixels(int width, int height) {
  std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  if (width <= 0 || height <= 0) return pixels;
  // Rows are packed without padding, as the row arithmetic below assumes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Reads what has been drawn but not yet shown, so call it before the buffers are swapped; after
  // that the back buffer's contents are undefined.
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL hands the bottom row first.
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<std::uint8_t> swap(row);
  // Trades rows from the outside in. With 5 rows, 0 and 4 then 1 and 3 change places, and the
  // middle one stays.
  for (int y = 0; y < height / 2; ++y) {
    std::uint8_t* a = &pixels[y * row];
    std::uint8_t* b = &pixels[(height - 1 - y) * row];
    std::copy(a, a + row, swap.data());
    std::copy(b, b + row, a);
    std::copy(swap.data(), swap.data() + row, b);
  }
  return pixels;
}

}  // namespace cc
