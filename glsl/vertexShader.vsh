#version 120

// Places the unit cube of the vertex data in the proxy box, with the three matrices; the
// fixed-function matrices stay identity.
uniform mat4 modelMatrix;
uniform mat4 viewMatrix;
uniform mat4 projectionMatrix;
// The ray caster's proxy is the part of the bounding box that the crop box keeps, so that no
// fragment runs where only what is cropped away lies behind the pixel (Render::SetCropBox).
// Passes that leave it unset draw their vertices where they are.
uniform vec3 proxyMin = vec3(0.0);
uniform vec3 proxyMax = vec3(1.0);

// The fragment's point on the proxy in model space, which is also the volume's texture space.
varying vec3 modelPoint;

void main()
{
    modelPoint = proxyMin + gl_Vertex.xyz * (proxyMax - proxyMin);
    gl_Position = projectionMatrix * viewMatrix * modelMatrix * vec4(modelPoint, 1.0);
}
