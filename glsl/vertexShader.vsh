#version 120

// Places the proxy box with the three matrices; the fixed-function matrices stay identity.
uniform mat4 modelMatrix;
uniform mat4 viewMatrix;
uniform mat4 projectionMatrix;
// The proxy is the part of the bounding box that the crop box keeps, so that no fragment runs
// where only what is cropped away lies behind the pixel.
uniform vec3 bboxMin;
uniform vec3 bboxMax;
uniform vec3 cropMin;
uniform vec3 cropMax;

// The fragment's point on the proxy in model space, which is also the volume's texture space.
varying vec3 modelPoint;

void main()
{
    modelPoint = mix(max(bboxMin, cropMin), min(bboxMax, cropMax), gl_MultiTexCoord0.xyz);
    gl_Position = projectionMatrix * viewMatrix * modelMatrix * vec4(modelPoint, 1.0);
}
